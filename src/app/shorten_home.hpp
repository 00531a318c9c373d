// Paths as they are shown to the user.
#pragma once

#include "app/core.hpp"
#include "support/files.hpp"

namespace vesk_app_lib {

// With "~" in place of the home folder.
std::string shorten_home(const fs::path& path);

} // namespace vesk_app_lib
