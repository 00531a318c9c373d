// Reading what the page's `encodeURIComponent` wrote.
#pragma once

#include "app/core.hpp"
#include "support/glib.hpp"
#include "support/text.hpp"

namespace vesk_app_lib {

// None for a "%" without two hexadecimal digits, and for bytes that are not UTF-8. A "+" stays one.
inline OptionalText percent_decode(std::string_view text) {
    if (text.empty())
        return "";
    Owned<GBytes, g_bytes_unref> bytes(g_uri_unescape_bytes(text.data(), text.size(), nullptr, nullptr));
    if (!bytes)
        return std::nullopt;
    std::string decoded(static_cast<const char*>(g_bytes_get_data(bytes.get(), nullptr)),
                        g_bytes_get_size(bytes.get()));
    return is_utf8(decoded) ? OptionalText(decoded) : std::nullopt;
}

} // namespace vesk_app_lib
