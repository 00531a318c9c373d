/*
 * Finds a newer release and puts it in the running program's place. Both downloads go through
 * `fetch`, which sets a time limit around `read_body`, which in turn limits the bytes held.
 * `check` compares versions and returns the manifest's entry; the caller passes that entry to
 * `download_and_install`, which keeps the whole package in memory, verifies it and then hands it
 * to `replace_program`.
 */
#include "shell/updater.hpp"

#include "shell/minisign.hpp"
#include "shell/semantic_version.hpp"
#include "support/http.hpp"
#include "support/json.hpp"
#include "support/tasks.hpp"

#include <sys/stat.h>

namespace vesk_core::shell {
namespace {

// What a server can make us wait for and hold in memory.
struct Limits {
    Duration time;
    std::size_t bytes;
};

// The sizes are 1 MiB and 512 MiB; 512 << 20 is 536,870,912, which still fits an int.
constexpr Limits manifest_limits{std::chrono::seconds(30), 1 << 20};
constexpr Limits package_limits{std::chrono::hours(1), 512 << 20};

Result<std::string> read_body(const std::string& url, std::size_t most, const DownloadProgress& progress,
                              const std::stop_token& stop) {
    auto response = TRY(http::send({.url = url}, stop));
    if (!response.succeeded())
        return fail("the server answered {}", response.status_text());
    std::string body;
    // An empty piece marks the end of the body.
    for (auto piece = TRY(response.read()); !piece.empty(); piece = TRY(response.read())) {
        // Tested before the piece is added, so the body can't outgrow the limit, whatever length
        // the server declared. A body of exactly `most` bytes passes.
        if (body.size() + piece.size() > most)
            return fail("the server sent more than {} MB", most >> 20);
        body += piece;
        if (progress)
            progress(body.size(), response.declared_length());
    }
    return body;
}

Result<std::string> fetch(const std::string& url, Limits limits, const DownloadProgress& progress,
                          const std::stop_token& stop) {
    // The read watches the token that `within` hands it, not `stop` itself.
    return within(limits.time, "the server took too long", stop, [&](const std::stop_token& token) {
        return read_body(url, limits.bytes, progress, token);
    });
}

Result<> replace_program(const fs::path& program, std::string_view package) {
    // Read before the rename, which puts a new file with a mode of its own in the program's place.
    struct stat running {};
    if (stat(program.c_str(), &running) != 0)
        return system_failure();
    auto file = TRY(PendingFile::create(program));
    TRY(file.write(package));
    // Done before the commit, so the program does not appear under its name without its execute
    // bits. The mask keeps the nine permission bits: a mode of 0100755 gives 0755.
    if (chmod(file.temporary_path().c_str(), running.st_mode & ACCESSPERMS) != 0)
        return system_failure();
    return file.commit();
}

} // namespace

Result<std::optional<Update>> Updater::check(const std::stop_token& stop) const {
    constexpr std::string_view unreadable = "the update manifest can't be read";
    auto manifest = TRY(fetch(endpoint, manifest_limits, {}, stop));
    auto update = TRY(from_json_text<Update>(manifest).context(unreadable));
    auto offered = TRY(SemanticVersion::parse(update.version).context(unreadable));
    // An equal version counts as no update: 1.2.0 offered to a running 1.2.0 gives none.
    if (offered <= TRY(SemanticVersion::parse(version)))
        return std::nullopt;
    return update;
}

Result<> Updater::download_and_install(const Update& update, const fs::path& program,
                                       const DownloadProgress& progress, const std::stop_token& stop) const {
    auto bytes = TRY(fetch(update.url, package_limits, progress, stop));
    // Otherwise an old release, with its old faults, could be passed off as a new one.
    if (auto signed_as = TRY(verify_signature(bytes, update.signature, public_key));
        signed_as != fmt::format("{} {}", package, update.version))
        return fail("the package was signed as {}, not as this version", in_quotes(signed_as));
    // These are the same bytes that were verified, with no second read in between.
    return replace_program(program, bytes).context(fmt::format("can't write to {}", program.native()));
}

} // namespace vesk_core::shell
