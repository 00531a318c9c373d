// From the folders and files on disk to the live state.
#pragma once

#include "app/state.hpp"

namespace vesk_app_lib {

// Points VESK_PLUGINS at the plugins that were installed with the program, unless a folder is known already.
// It changes the environment, so call it before any other thread exists.
void find_packaged_plugins();

// Only a database that cannot be opened fails it.
Result<std::unique_ptr<AppState>> set_up(const Paths& paths);

} // namespace vesk_app_lib
