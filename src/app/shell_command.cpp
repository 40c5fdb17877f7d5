// Ctrl-F2: the user's shell until it ends, then the main screen as it was.
//
// The terminal goes back to its normal modes first (the full screen left, keypad and
// mouse reporting off), so the shell finds the terminal as it would after the program
// ended; afterwards the modes are set up again and the whole screen is sent anew, since
// the shell wrote over it. The shell is a plain child process (platform/child_process.h)
// that gets "[Kovu]" in its prompt through the environment (platform/user_shell.h).
#include <string>

#include "app/app_commands.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "platform/child_process.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/failure_reason.h"
#include "platform/user_shell.h"

namespace kovu {

void run_shell(CommandCall&) {
  std::string shell = user_shell();
  ChildSpec spec;
  spec.program = shell;
  spec.environment = shell_prompt_environment(shell);
  display_suspend();
  console_write_terminal("\nType \"exit\" to return to Kovu\n");
  failure_clear();
  ChildResult ran = child_run(spec);
  display_resume();
  if (!ran.started)
    message_box(10, 15, 15, 60, colour(kColourError), " Error ",
                with_failure_reason("The shell " + shell + " cannot be started").c_str());
}

}  // namespace kovu
