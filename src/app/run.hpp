// The desktop application: the window shell with everything that Vesk adds to it.
#pragma once

#include "app/core.hpp"
#include "model/paths.hpp"

namespace vesk_app_lib {

// The first argument of the program that an update's restart starts.
inline constexpr std::string_view restarted_argument = "--restarted";

// Returns when the main window has closed and all work has ended. Asked to restart, it does not return.
Result<> run(const Paths& paths);

} // namespace vesk_app_lib
