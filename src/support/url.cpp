/*
 * Takes http and https addresses apart with GLib's parser, and escapes text for use inside one.
 */
#include "support/url.hpp"

#include "support/glib.hpp"
#include "support/record.hpp"

namespace vesk_core {

std::optional<WebAddress> WebAddress::parse(std::string_view url) {
    auto flags = GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED);
    Owned<GUri, g_uri_unref> uri(g_uri_parse(std::string(url).c_str(), flags, nullptr));
    if (!uri || !g_uri_get_host(uri.get()))
        return std::nullopt;
    std::string_view scheme = g_uri_get_scheme(uri.get());
    if (!is_one_of(scheme, word_list("http", "https")))
        return std::nullopt;
    int port = g_uri_get_port(uri.get());
    const char* query = g_uri_get_query(uri.get());
    // The scheme's own port becomes -1, just as when none is given: https with 443 and https
    // without a port give the same address, while https with 80 keeps its 80. A missing query and
    // an empty one both come out as "".
    return WebAddress{.host = ascii_lower(g_uri_get_host(uri.get())),
                      .port = port == (scheme == "http" ? 80 : 443) ? -1 : port,
                      .path = g_uri_get_path(uri.get()),
                      .query = query ? query : ""};
}

std::string percent_encode(std::string_view text) {
    return take_string(g_uri_escape_string(std::string(text).c_str(), nullptr, false));
}

} // namespace vesk_core
