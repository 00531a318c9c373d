/*
 * Keeps pages and cities as JSON files in two folders, each file named after its address. A page
 * is used only while its file is fresh, whereas a city is read whatever its age. Failures stay
 * inside: a bad read gives nothing, and a failed write only logs a warning.
 */
#include "sources/redfin/cache.hpp"

#include "support/glib.hpp"

namespace vesk_core::sources::redfin {
namespace {

// A hash gives a name of fixed length without slashes, whatever the address holds. The length is
// passed because a `string_view` need not end in a null.
std::string file_name(std::string_view url) {
    return take_string(g_compute_checksum_for_string(G_CHECKSUM_SHA256, url.data(), std::ssize(url))) +
           ".json";
}

// A file from the future counts as old: the clock was set back.
bool is_fresh(const fs::path& file) {
    std::error_code error;
    auto written = fs::last_write_time(file, error);
    // A missing file sets `error` and so is not fresh.
    return !error && std::chrono::abs(fs::file_time_type::clock::now() - written) < Cache::page_lifetime;
}

template <class T>
std::optional<T> read(const fs::path& file) {
    auto value = from_json_text<T>(read_file(file).value_or(""));
    return value ? std::optional(std::move(*value)) : std::nullopt;
}

template <class T>
void write(const fs::path& file, const T& value) {
    if (auto written = write_file(file, to_json_text(value)); !written)
        warn("{}: {}", file.native(), written.error());
}

} // namespace

std::optional<PageState> Cache::page(std::string_view url) const {
    auto file = pages_ / file_name(url);
    return is_fresh(file) ? read<PageState>(file) : std::nullopt;
}

void Cache::keep_page(std::string_view url, const PageState& page) const {
    // A folder that cannot be listed counts as empty, so the new page is still written.
    for (const auto& file : list_folder(pages_).value_or(std::vector<fs::path>()))
        if (!is_fresh(file))
            ignore(remove_path(file));
    write(pages_ / file_name(url), page);
}

void Cache::forget_pages() const {
    ignore(remove_path(pages_));
}

std::optional<Region> Cache::city(std::string_view url) const {
    return read<Region>(cities_ / file_name(url));
}

void Cache::keep_city(std::string_view url, const Region& city) const {
    write(cities_ / file_name(url), city);
}

} // namespace vesk_core::sources::redfin
