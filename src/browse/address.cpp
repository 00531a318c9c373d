/*
 * Checks the addresses that an agent gives, and compares addresses to tell whether a load brought
 * the page asked for. parse_url first tests the scheme and then has GLib parse the rest, and
 * returns the text as given but for the white space around it. same_page compares parsed parts
 * instead, so it is not bound to http and https.
 */
#include "browse/address.hpp"

#include "support/glib.hpp"
#include "support/text.hpp"

namespace vesk_core::browse {
namespace {

// As lenient as a browser about the path and the query, which real sites fill with anything.
Result<> check_syntax(const std::string& url) {
    // g_uri_parse reads a C string, so it would see only what comes before the NUL and pass the
    // rest unchecked.
    if (url.find('\0') != std::string::npos)
        return fail("it holds a NUL character");
    constexpr auto flags = GUriFlags(G_URI_FLAGS_PARSE_RELAXED | G_URI_FLAGS_ENCODED);
    GlibError error;
    Owned<GUri, g_uri_unref> uri(g_uri_parse(url.c_str(), flags, error.out()));
    if (!uri)
        return error.failure();
    const char* host = g_uri_get_host(uri.get());
    if (!host || !*host)
        return fail("empty host");
    if (std::string_view(host).find_first_of(" <>^|%") != std::string_view::npos)
        return fail("invalid domain character");
    return {};
}

struct Page {
    std::string scheme, host, path, query;
    int port = -1;

    bool operator==(const Page&) const = default;
};

std::optional<Page> page_of(std::string_view url) {
    constexpr auto flags =
        GUriFlags(G_URI_FLAGS_PARSE_RELAXED | G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE);
    Owned<GUri, g_uri_unref> uri(g_uri_parse(std::string(url).c_str(), flags, nullptr));
    if (!uri)
        return std::nullopt;
    auto text = [](const char* part) { return std::string(part ? part : ""); };
    Page page{ascii_lower(text(g_uri_get_scheme(uri.get()))), ascii_lower(text(g_uri_get_host(uri.get()))),
              text(g_uri_get_path(uri.get())), text(g_uri_get_query(uri.get())), g_uri_get_port(uri.get())};
    // A push rather than an assignment of "/", which GCC 12 takes for an overlapping copy at -O2.
    if (page.path.empty())
        page.path.push_back('/');
    return page;
}

} // namespace

// An address that can't be parsed equals none, not even itself.
bool same_page(std::string_view one, std::string_view other) {
    auto first = page_of(one);
    return first && first == page_of(other);
}

Result<> check_url(std::string_view url) {
    // The lowered copy serves the test alone, as the case of a path matters.
    auto lowered = ascii_lower(trim(url));
    if (!lowered.starts_with("http://") && !lowered.starts_with("https://"))
        return fail("not a web page URL: {}", url);
    return {};
}

Result<std::string> parse_url(std::string_view url) {
    TRY(check_url(url));
    std::string trimmed(trim(url));
    TRY(check_syntax(trimmed).context(fmt::format("bad URL {}", url)));
    return trimmed;
}

} // namespace vesk_core::browse
