// Input scripted step by step on the headless screen: each time the program waits with
// nothing scripted, the next step runs (it may look at the screen) and scripts the
// next keys; a step that scripts nothing hands over to the next one at once. With the
// steps used up the headless screen answers Esc by itself.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace kovu::testing {

using Step = std::function<void()>;

// Installs the steps (and the idle hook that runs them).
void set_steps(std::vector<Step> steps);
// How many steps ran since set_steps.
size_t steps_run();
// Removes the hook.
void clear_steps();

void keys(std::initializer_list<uint16_t> list);
// Each character of the text as its key.
void type_text(const std::string& text);
// True when some screen row holds the text.
bool screen_shows(const std::string& text);
// The whole screen as 25 lines of text.
std::string screen_dump();

}  // namespace kovu::testing
