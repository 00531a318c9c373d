// The one release of Node.js that Vesk runs agents on, and fetching its archive.
#pragma once

#include "support/files.hpp"

#include <functional>

namespace vesk_core::runtime {

inline constexpr std::string_view node_version = "v24.21.0";

// Where the archive is, and the digest that it must have.
struct NodeArchive {
    std::string url = "https://nodejs.org/dist/v24.21.0/node-v24.21.0-linux-x64.tar.gz";
    std::string sha256 = "6e1db87ef58b8819e5d5402eff1536491b18edd8eb7bee5ef7897876e88dc5ff";
};

// Told of each step, as a line for the user.
using Progress = std::function<void(std::string_view)>;

// The destination appears only when all of it has arrived and its digest is right.
Result<> download(const NodeArchive& archive, const fs::path& destination, const Progress& progress,
                  const std::stop_token& stop);

} // namespace vesk_core::runtime
