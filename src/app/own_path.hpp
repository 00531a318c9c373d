// Where the running program is on disk, so that an agent can start it as its tool server.
#pragma once

#include "app/core.hpp"
#include "support/files.hpp"

namespace vesk_app_lib {

// `link` is where the system tells it. After an update this gives the new copy.
Result<fs::path> own_path(const fs::path& link = "/proc/self/exe");

} // namespace vesk_app_lib
