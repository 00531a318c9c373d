/*
 * Streams one archive into a pending file, hashing and counting each piece on the way, and commits
 * the file only when its SHA-256 matches. Two time limits apply: a short one until the answer
 * begins, and a long one, tied to the caller's stop token, for the whole transfer. Every early
 * return comes before the commit, so a failure puts nothing at the destination.
 */
#include "agents/node_download.hpp"

#include "support/glib.hpp"
#include "support/http.hpp"
#include "support/tasks.hpp"

namespace vesk_core::runtime {
namespace {

constexpr std::uint64_t largest_download = 120 << 20;
constexpr auto time_to_connect = std::chrono::seconds(30);
constexpr auto time_to_download = std::chrono::seconds(1200);

Failure not_downloaded(std::string_view why) {
    return fail("couldn't download Node.js ({}); check your internet connection and try again", why);
}

// Fires the request's token when no answer has begun in time.
Result<http::Response> request(const std::string& url, TimeLimit& whole) {
    TimeLimit connecting(time_to_connect);
    // Expiring the whole limit ends the request and makes the caller report a timeout. The
    // callback goes away on return, so a slow body isn't held to the connection limit.
    std::stop_callback give_up(connecting.token(), [&] { whole.expire(); });
    return http::send({.url = url}, whole.token());
}

// Reports every tenth of a download whose size is known.
class Percentages {
public:
    Percentages(std::uint64_t expected, const Progress& progress)
        : expected_(expected), progress_(progress) {}

    void reached(std::uint64_t bytes) {
        // Whole-number division rounds down to tens: 57 of 200 bytes gives 28, then 20. An unknown
        // size stays at 0, which never exceeds reported_, so nothing is reported.
        auto percent = expected_ == 0 ? 0 : bytes * 100 / expected_ / 10 * 10;
        if (percent > std::exchange(reported_, percent))
            progress_(fmt::format("Downloading Node.js… {}%", percent));
    }

private:
    std::uint64_t expected_;
    const Progress& progress_;
    std::uint64_t reported_ = 0;
};

} // namespace

Result<> download(const NodeArchive& archive, const fs::path& destination, const Progress& progress,
                  const std::stop_token& stop) {
    TimeLimit limit(time_to_download, stop);
    auto broke_off = [&](const std::string& why) {
        return not_downloaded(limit.expired() ? "timed out" : why);
    };
    auto response = request(archive.url, limit);
    if (!response)
        return broke_off(response.error());
    if (!response->succeeded())
        return not_downloaded(response->status_text());

    auto file = TRY(PendingFile::create(destination).context(destination.native()));
    progress("Downloading Node.js…");
    Percentages percentages(response->declared_length().value_or(0), progress);
    Owned<GChecksum, g_checksum_free> checksum(g_checksum_new(G_CHECKSUM_SHA256));
    for (std::uint64_t size = 0;;) {
        auto piece = response->read();
        if (!piece)
            return broke_off(piece.error());
        if (piece->empty())
            break;
        size += piece->size();
        // Counts the bytes that really arrive, whatever length was declared, and stops before the
        // piece over the limit is written.
        if (size > largest_download)
            return not_downloaded("the download is far bigger than Node.js");
        g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(piece->data()), piece->size());
        TRY(file.write(*piece).context(destination.native()));
        percentages.reached(size);
    }

    // Reading the digest closes the checksum, so it can take no more pieces. GLib gives lowercase
    // hex, and the comparison is exact.
    if (std::string_view digest = g_checksum_get_string(checksum.get()); digest != archive.sha256)
        return fail("the Node.js download was damaged or not genuine (SHA-256 {}); try again", digest);
    return file.commit().context(destination.native());
}

} // namespace vesk_core::runtime
