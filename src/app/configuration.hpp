// What the executable carries about itself: who it is, its window, its icon and its page.
#pragma once

#include "app/core.hpp"
#include "shell/shell.hpp"

namespace vesk_app_lib {

shell::Configuration configuration();

} // namespace vesk_app_lib
