// The waiting room for pasted data: files that stay until the post that carries them is stored.
#pragma once

#include "model/paths.hpp"

namespace vesk_core::files {

// Saves under a cleaned name, numbered if it is taken ("Pasted image 2.png"), and gives the path.
Result<fs::path> save_pasted(const Paths& paths, std::string_view name, std::string_view bytes);

// Deletes those that have waited for more than a day.
void clear_old_pasted(const Paths& paths);

} // namespace vesk_core::files
