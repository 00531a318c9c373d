// Handing files and addresses to the desktop's default programs, which are not waited for and outlive us.
#pragma once

#include "support/files.hpp"

namespace vesk_core::shell {

// A file or a folder.
Result<> open_path(const fs::path& path);

// Only http, https, mailto and tel addresses.
Result<> open_url(const std::string& url);

} // namespace vesk_core::shell
