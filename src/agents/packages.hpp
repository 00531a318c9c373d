// npm packages, as agents.json names them and as they lie on the disk.
#pragma once

#include "support/files.hpp"
#include "support/text.hpp"

namespace vesk_core::runtime {

struct Package {
    std::string name;
    std::string version;
};

// The version of a known adapter that this build of Vesk was tested with.
std::optional<std::string_view> pinned_version(std::string_view name);

// Reads "name" or "name@version". Refuses what npm would take for an option, a path or an address.
Result<Package> resolve(std::string_view spec);

// "@scope/tool" becomes "@scope+tool".
std::string folder_name(std::string_view name);

// The script that starts the package in this folder.
Result<fs::path> bin_script(const fs::path& folder, std::string_view name);

} // namespace vesk_core::runtime
