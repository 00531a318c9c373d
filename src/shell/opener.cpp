/*
 * Both functions end in `launch`, which passes a URI to the desktop's default handler. A path
 * becomes a file URI first; an address has to pass a check of its scheme.
 */
#include "shell/opener.hpp"

#include "support/glib.hpp"
#include "support/record.hpp"
#include "support/text.hpp"

namespace vesk_core::shell {
namespace {

Result<> launch(const std::string& uri) {
    GlibError error;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, error.out()))
        return error.failure();
    return {};
}

} // namespace

Result<> open_path(const fs::path& path) {
    Object<GFile> file(g_file_new_for_path(path.c_str()));
    return launch(take_string(g_file_get_uri(file.get())));
}

Result<> open_url(const std::string& url) {
    // Schemes ignore case, so "HTTPS" has to match "https" here.
    auto scheme = ascii_lower(take_string(g_uri_parse_scheme(url.c_str())));
    if (!is_one_of(scheme, word_list("http", "https", "mailto", "tel")))
        return fail("only http, https, mailto and tel addresses can be opened, not {}", in_quotes(url));
    return launch(url);
}

} // namespace vesk_core::shell
