// The PATH of the user's login shell. A desktop starts programs without it, and the tools that agents and
// command sources need are often found nowhere else.
#pragma once

#include "app/core.hpp"
#include "support/tasks.hpp"

namespace vesk_app_lib {

// Puts the shell's folders before those of our own PATH; whatever goes wrong leaves PATH as it is. It changes
// the environment, so call it before any other thread exists.
void adopt_shell_path(Duration patience = std::chrono::seconds(4));

} // namespace vesk_app_lib
