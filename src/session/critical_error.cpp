// The critical-error handler. See critical_error.h.
//
// The words are those the handler gave for the errors of the drives it knew, taken for
// the system errors nearest to them; a full disk has a text of its own.
#include "session/critical_error.h"

#include <cerrno>
#include <cstring>

#include "kit/dialogs.h"
#include "kit/palette.h"
#include "kit/window.h"
#include "platform/cp866.h"
#include "platform/directories.h"
#include "platform/display.h"
#include "platform/failure_reason.h"

namespace kovu {

bool critical_error_seen = false;

const char* critical_error_text(int error_number, bool writing) {
  switch (error_number) {
    case EROFS: return "write protect";
    case ENOSPC:
    case EDQUOT: return "disk full";
    case EIO: return writing ? "write fault" : "read fault";
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENOTCONN:
    case ENETDOWN:
    case ENETUNREACH: return "drive not ready";
    case EMEDIUMTYPE: return "unknown media type";
    case ESTALE: return "invalid disk change";
    case EBADMSG:
    case EUCLEAN: return "data error (CRC)";
    default: return nullptr;
  }
}

std::string critical_error_message(int error_number, bool writing, const std::string& path) {
  const char* words = critical_error_text(error_number, writing);
  if (!words) words = "general failure";
  std::string place = mount_point_of(path);
  if (place.size() > 1 && place.back() == '/') place.pop_back();
  return "Error: " + std::string(words) + " on " + cp866_from_utf8(place) + "\n" +
         cp866_from_utf8(std::strerror(error_number));
}

bool critical_error_report(const std::string& path, bool writing) {
  const int error_number = failure_errno();
  if (!critical_error_text(error_number, writing)) return false;
  // No screen (the batch header check, the end of the run): the callers say it in words.
  if (!window_pool.block || !display_is_open()) return false;
  std::string text = critical_error_message(error_number, writing, path);
  critical_error_seen = true;
  int previous = win_select(-1);
  message_box(10, 10, 15, 70, colour(kColourError), " ERROR ", text.c_str());
  win_select(previous);
  return true;
}

}  // namespace kovu
