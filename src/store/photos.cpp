/*
 * Serves a photo from a folder, or downloads it, makes sure it is a known kind of image and saves
 * it there for the next time. A file's name is the hash of the URL and its extension is the image
 * type, so no index is kept. The table of image types ties the steps together: it recognizes a
 * download, names the file and gives the type back when the file is read.
 */
#include "store/photos.hpp"

#include "support/http.hpp"
#include "support/tasks.hpp"
#include "support/text.hpp"

#include <algorithm>

namespace vesk_core {
namespace {

using namespace std::literals;

constexpr auto time_limit = 30s;
constexpr std::size_t max_megabytes = 25;

struct ImageType {
    std::string_view name;
    std::string_view extension;
    std::string_view signature; // '?' stands for any byte
};

// In the order in which stored files are looked for.
constexpr ImageType image_types[] = {
    {"image/jpeg", "jpg", "\xFF\xD8\xFF"},  {"image/png", "png", "\x89PNG"},
    {"image/webp", "webp", "RIFF????WEBP"}, {"image/gif", "gif", "GIF8"},
    {"image/avif", "avif", "????ftypavif"},
};

// The 64-bit FNV-1a hash. File names are made from it, so a change here would leave every stored
// photo unfound. The bytes are taken as unsigned because a signed char above 127 would change the
// result.
std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325;
    for (unsigned char byte : bytes)
        hash = (hash ^ byte) * 0x100000001b3;
    return hash;
}

// Parameters are cut off and case is evened out, so "Image/JPEG; q=1" gives "image/jpeg".
OptionalText declared_type(const http::Response& response) {
    auto header = response.header("Content-Type");
    if (!header || !is_plain_ascii(*header))
        return std::nullopt;
    return ascii_lower(trim(split(*header, ';').front()));
}

// The bytes are believed before the server.
const ImageType* type_of(std::string_view bytes, const OptionalText& declared) {
    auto matches = [](char wanted, char byte) { return wanted == '?' || wanted == byte; };
    for (const auto& type : image_types)
        if (std::ranges::equal(type.signature, bytes.substr(0, type.signature.size()), matches))
            return &type;
    // The declared type counts only if no signature fits, and only if it is in the table:
    // "text/html" gives null.
    for (const auto& type : image_types)
        if (declared == type.name)
            return &type;
    return nullptr;
}

} // namespace

// A download that can't be saved is returned as a failure, not as a photo.
Result<Photo> Photos::load(std::string_view url, const std::stop_token& stop) const {
    if (auto photo = cached(url))
        return std::move(*photo);
    auto photo = TRY(download(url, stop));
    TRY(store(url, photo));
    return photo;
}

// The extension isn't known from the URL, so each one is tried. The type points into the table,
// which lasts as long as the program, so the view in Photo stays valid.
std::optional<Photo> Photos::cached(std::string_view url) const {
    for (const auto& type : image_types)
        if (auto bytes = read_file(path_for(url, type.extension)))
            return Photo{std::move(*bytes), type.name};
    return std::nullopt;
}

Result<Photo> Photos::download(std::string_view url, const std::stop_token& stop) {
    constexpr std::string_view failed = "photo download failed";
    if (!url.starts_with("http://") && !url.starts_with("https://"))
        return fail("not a web photo URL: {}", url);

    TimeLimit limit(time_limit, stop);
    auto response = TRY(http::send({.url = std::string(url)}, limit.token()).context(failed));
    if (!response.succeeded())
        return fail("{}: {} returned {}", failed, url, response.status_text());
    // The limit is 25 << 20, or 26,214,400 bytes. A body beyond it comes back as an empty
    // optional, not as a failure.
    auto bytes = TRY(response.read_up_to(max_megabytes << 20).context(failed));
    if (!bytes)
        return fail("photo is larger than {} MB: {}", max_megabytes, url);

    auto declared = declared_type(response);
    const auto* type = type_of(*bytes, declared);
    if (!type)
        return fail("not an image ({}): {}", declared.value_or("no content type"), url);
    return Photo{std::move(*bytes), type->name};
}

// The type must be one of the table's names, because the result of find is used unchecked. Photos
// from download keep to that.
Result<> Photos::store(std::string_view url, const Photo& photo) const {
    auto path = path_for(url, std::ranges::find(image_types, photo.type, &ImageType::name)->extension);
    return write_file(path, photo.bytes).context("could not save photo to " + path.native());
}

fs::path Photos::path_for(std::string_view url, std::string_view extension) const {
    return folder_ / fmt::format("{:016x}.{}", fnv1a(url), extension);
}

} // namespace vesk_core
