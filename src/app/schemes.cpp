/*
 * Answers the page's requests for stored files from two work queues, so that the calling thread
 * does not wait for disk or network. An attachment takes one step on reads_: its id, its database
 * row, its bytes. A photo is first looked for in the cache on reads_, and only a miss is passed on
 * to downloads_. Each job holds its own copy of the request, as it runs after the protocol method
 * has returned.
 */
#include "app/schemes.hpp"

#include "app/percent_decode.hpp"
#include "model/research.hpp"
#include "store/file_checks.hpp"

namespace vesk_app_lib {
namespace {

using shell::SchemeReply;

// Drops the leading slashes, so "/12" gives "12". For an empty path, or one of slashes alone, the
// search gives npos; min cuts that to the size, and substr then gives an empty view where it would
// have thrown. The view points into the request, which must outlive it.
std::string_view value_of(const shell::SchemeRequest& request) {
    std::string_view path = request.path;
    return path.substr(std::min(path.find_first_not_of('/'), path.size()));
}

SchemeReply not_found(std::string error) {
    return {.status = 404, .content_type = "text/plain", .body = std::move(error)};
}

std::string content_type(const fs::path& name) {
    static const std::map<std::string, std::string> types{
        {".png", "image/png"},     {".jpg", "image/jpeg"},      {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},     {".webp", "image/webp"},     {".avif", "image/avif"},
        {".svg", "image/svg+xml"}, {".pdf", "application/pdf"},
    };
    // The table's keys are in lower case, so "Plan.PDF" is looked up as ".pdf". Any extension that
    // isn't listed, or none at all, is sent as plain bytes.
    auto found = types.find(ascii_lower(name.extension().native()));
    return found == types.end() ? "application/octet-stream" : found->second;
}

Result<SchemeReply> read_attachment(AppState& state, std::string_view value) {
    auto id = parse_integer(value);
    if (!id)
        return fail("bad attachment URL");
    // The database lock ends with this statement, so a large file is read without holding up
    // others.
    auto file = TRY(state.db.lock()->attachment(*id));
    auto bytes = TRY(read_file(state.paths.attachment(file), vesk_core::files::max_size));
    return SchemeReply{.content_type = content_type(file.name), .body = std::move(bytes)};
}

SchemeReply photo_reply(Photo photo) {
    // The age is in seconds: 365 days of 86400 make 31536000. The page may keep a photo that long
    // without asking again, so an address is taken to mean the same picture throughout.
    return {.content_type = std::string(photo.type),
            .body = std::move(photo.bytes),
            .headers = {{"Cache-Control", "max-age=31536000, immutable"}}};
}

} // namespace

void Schemes::attachment_protocol(const shell::SchemeRequest& request) {
    reads_.add([this, request](const std::stop_token&) {
        auto reply = read_attachment(state_, value_of(request));
        request.answer(reply ? std::move(*reply) : not_found(reply.error()));
    });
}

void Schemes::photo_protocol(const shell::SchemeRequest& request) {
    // Decoded before anything is queued, so a malformed address is answered at once.
    auto url = percent_decode(value_of(request));
    if (!url)
        return request.answer(not_found("bad photo URL"));
    auto download = [this, request, url](const std::stop_token& stop) {
        auto photo = state_.photos.load(*url, stop);
        request.answer(photo ? photo_reply(std::move(*photo)) : not_found(photo.error()));
    };
    // The download is made ready beforehand and captured here, so that a miss costs this queue no
    // more than handing it on.
    reads_.add([this, request, url, download](const std::stop_token&) {
        if (auto saved = state_.photos.cached(*url))
            request.answer(photo_reply(std::move(*saved)));
        else
            downloads_.add(download);
    });
}

} // namespace vesk_app_lib
