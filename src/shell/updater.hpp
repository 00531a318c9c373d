// Replacing the program with a newer one from its update server. The server is trusted with nothing: a
// package is installed only when the publisher's key has signed it, together with its version.
#pragma once

#include "support/files.hpp"
#include "support/record.hpp"
#include "support/text.hpp"

#include <functional>

namespace vesk_core::shell {

// The manifest: the latest release, as the server offers it.
struct Update {
    std::string version;
    OptionalText notes;    // Markdown
    std::string url;       // of the package, which is the one executable
    std::string signature; // a .minisig file whose trusted comment is "<package> <version>"

    VESK_RECORD(Update, version, notes, url, signature)
    static constexpr auto required = word_list("version", "url", "signature");
};

// The bytes received so far, and how many the server announced.
using DownloadProgress = std::function<void(std::uint64_t done, std::optional<std::uint64_t> total)>;

struct Updater {
    std::string package;
    std::string version;    // the running one
    std::string endpoint;   // the manifest's address
    std::string public_key; // the base64 of a minisign public-key file

    // None unless the server's version is the greater.
    Result<std::optional<Update>> check(const std::stop_token& stop) const;
    // Nothing is written before the package is verified, and `program` is replaced by a rename.
    Result<> download_and_install(const Update& update, const fs::path& program,
                                  const DownloadProgress& progress, const std::stop_token& stop) const;
};

} // namespace vesk_core::shell
