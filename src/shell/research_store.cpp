/*
 * Measures what research sites store by walking the store's folder, and removes it through
 * WebKit's data manager. `open` has to come first, since `measure` gives an empty result without a
 * folder. `forget` and `forget_all` start asynchronous WebKit calls on the GUI thread, whose
 * callbacks pass the outcome to `answer`.
 */
#include "shell/research_store.hpp"

#include "shell/gtk/contexts.hpp"
#include "shell/gtk/gui_thread.hpp"

#include <algorithm>
#include <cstring>
#include <map>

namespace vesk_core::shell::research_store {
namespace {

// Set before any thread measures, and never again.
fs::path store_folder;

// The fetch, remove and clear calls all take this mask, which is what keeps cookies out of them.
// The cast is needed because `&` on the enumerators gives an integer.
constexpr auto all_but_cookies =
    WebKitWebsiteDataTypes(WEBKIT_WEBSITE_DATA_ALL & ~WEBKIT_WEBSITE_DATA_COOKIES);

std::uint64_t size_below(const fs::path& path) {
    std::error_code error;
    if (fs::is_regular_file(path, error))
        return fs::file_size(path, error);
    std::uint64_t size = 0;
    // For a path that doesn't exist the constructor sets the error, so the loop is skipped and the
    // size is 0. A failed step ends the walk with the sum so far.
    for (fs::recursive_directory_iterator entry(path, error), end; !error && entry != end;
         entry.increment(error))
        if (entry->is_regular_file(error))
            size += entry->file_size(error);
    return size;
}

// A folder that WebKit has not made yet holds nothing.
std::vector<fs::path> entries_of(const fs::path& folder) {
    return list_folder(folder).value_or(std::vector<fs::path>{});
}

// WebKit names a folder or file of an origin as in "http_127.0.0.1_8765".
std::string host_in_name(std::string_view name) {
    auto first = name.find('_');
    auto last = name.rfind('_');
    return std::string(first < last ? name.substr(first + 1, last - first - 1) : name);
}

// An "origin" file holds the top origin first: its scheme and then its host, each as a 32-bit length, a byte
// that is 1 for Latin-1 characters and 0 for UTF-16 ones, and the characters.
std::optional<std::string> host_in_origin_file(const fs::path& file) {
    auto bytes = read_file(file, 4096);
    if (!bytes)
        return std::nullopt;
    std::string_view rest = *bytes;
    std::string text;
    // The first turn reads the scheme and the second overwrites it with the host, so the host is
    // what remains in `text`.
    for (int field = 0; field < 2; ++field) {
        std::uint32_t length = 0;
        if (rest.size() < sizeof length + 1)
            return std::nullopt;
        std::memcpy(&length, rest.data(), sizeof length);
        bool latin1 = rest[sizeof length] == 1;
        rest.remove_prefix(sizeof length + 1);
        // Widened before it is doubled, so that a huge length from the file can't wrap round and
        // slip past the size check.
        std::size_t size = latin1 ? length : std::size_t(length) * 2;
        if (rest.size() < size)
            return std::nullopt;
        text.clear();
        // Of a UTF-16 character this takes the first byte, which on a little-endian machine is the
        // whole of an ASCII character.
        for (std::size_t index = 0; index < size; index += latin1 ? 1 : 2)
            text += rest[index];
        rest.remove_prefix(size);
    }
    return text;
}

// As WebKit groups what sites store.
std::string site_of(const std::string& host) {
    const char* domain = soup_tld_get_base_domain(host.c_str(), nullptr);
    return domain ? domain : host;
}

WebKitWebsiteDataManager* data_manager() {
    auto* context = context_of(Store::research);
    return context ? webkit_web_context_get_website_data_manager(context) : nullptr;
}

} // namespace

void open(const fs::path& folder) {
    store_folder = folder;
    for (const auto& entry : entries_of(folder))
        if (!entry.filename().string().starts_with(cookie_file))
            ignore(remove_path(entry));
}

Measure measure() {
    if (store_folder.empty())
        return {};
    std::map<std::string, std::uint64_t> by_site;
    Measure measure;
    // Bytes without a known host count in the total alone, so the sites can add up to less than
    // `in_all`. Hosts of one site are summed: 3 MB from a.example.com and 2 MB from b.example.com
    // make 5 MB for example.com.
    auto count = [&](const std::optional<std::string>& host, std::uint64_t bytes) {
        measure.in_all += bytes;
        if (host)
            by_site[site_of(*host)] += bytes;
    };
    for (const auto& origin : entries_of(store_folder / "databases" / "indexeddb" / "v1"))
        count(host_in_name(origin.filename().string()), size_below(origin));
    for (const auto& file : entries_of(store_folder / "localstorage")) {
        auto name = file.filename().string();
        // Cutting at the suffix gives a companion such as "https_example.com_0.localstorage-wal"
        // to the same host as its database.
        if (auto end = name.find(".localstorage"); end != std::string::npos)
            count(host_in_name(std::string_view(name).substr(0, end)), size_below(file));
    }
    for (const auto& origin : entries_of(store_folder / "cache" / "CacheStorage"))
        count(host_in_origin_file(origin / "origin"), size_below(origin));
    for (const auto& top : entries_of(store_folder / "storage")) {
        // Each folder here belongs to one top origin, which the origin files inside repeat, so the
        // first readable one names the host for the whole folder.
        std::optional<std::string> host;
        for (const auto& origin : entries_of(top)) {
            host = host_in_origin_file(origin / "origin");
            if (host)
                break;
        }
        count(host, size_below(top));
    }
    // Their registrations and scripts are kept by hashes of their sites.
    count(std::nullopt, size_below(store_folder / "serviceworkers"));

    for (auto& [name, bytes] : by_site)
        measure.sites.push_back({name, bytes});
    std::ranges::sort(measure.sites, std::greater{}, &Site::bytes);
    return measure;
}

Result<> forget(const std::string& site, const std::stop_token& stop) {
    // The callbacks hold their own copy of the site, so they don't depend on the caller's string.
    // Each path through them calls `answer` once.
    return ask_gui<void>(stop, [site](const Answer<void>& answer) {
        auto* manager = data_manager();
        if (!manager)
            return answer(fail("the application is closing"));
        auto fetched = [=](GAsyncResult* result) {
            GlibError error;
            GList* all = webkit_website_data_manager_fetch_finish(manager, result, error.out());
            if (error)
                return answer(error.failure());
            // `chosen` borrows its items from `all` without taking references, so `all` must not
            // be freed before the removal has finished.
            GList* chosen = nullptr;
            for (GList* item = all; item; item = item->next)
                if (webkit_website_data_get_name(static_cast<WebKitWebsiteData*>(item->data)) == site)
                    chosen = g_list_prepend(chosen, item->data);
            if (!chosen) {
                g_list_free_full(all, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
                return answer(fail("WebKit keeps nothing under the name {}", site));
            }
            auto removed = [=](GAsyncResult* result) {
                GlibError error;
                webkit_website_data_manager_remove_finish(manager, result, error.out());
                // Only the links are freed here; the items are released once, with `all`.
                g_list_free(chosen);
                g_list_free_full(all, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
                error ? answer(error.failure()) : answer({});
            };
            webkit_website_data_manager_remove(manager, all_but_cookies, chosen, nullptr, on_done,
                                               then(removed));
        };
        webkit_website_data_manager_fetch(manager, all_but_cookies, nullptr, on_done, then(fetched));
    });
}

Result<> forget_all(const std::stop_token& stop) {
    return ask_gui<void>(stop, [](const Answer<void>& answer) {
        auto* manager = data_manager();
        if (!manager)
            return answer(fail("the application is closing"));
        auto cleared = [=](GAsyncResult* result) {
            GlibError error;
            webkit_website_data_manager_clear_finish(manager, result, error.out());
            error ? answer(error.failure()) : answer({});
        };
        // A time span of 0 clears data of any age.
        webkit_website_data_manager_clear(manager, all_but_cookies, 0, nullptr, on_done, then(cleared));
    });
}

} // namespace vesk_core::shell::research_store
