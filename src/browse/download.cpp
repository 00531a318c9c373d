/*
 * Fetches one document over HTTP and refuses an answer that is evidently something else. The
 * checks run from cheap to costly: the address before any connection, the status and content type
 * before the body is read, the bytes last. One time limit, joined to the caller's stop token,
 * covers the request and the body together. The name gets its extension before the content check,
 * because that check looks at the name as well as at the type.
 */
#include "browse/download.hpp"

#include "browse/address.hpp"
#include "browse/file_names.hpp"
#include "embedded/pictures.hpp"
#include "model/wording.hpp"
#include "store/file_checks.hpp"
#include "support/http.hpp"
#include "support/tasks.hpp"

namespace vesk_core::browse {
namespace {

constexpr std::chrono::seconds time_limit{120};
constexpr std::string_view retry_advice =
    "Open the page that links to it with browser_open, then save it again; if it's still empty, try once "
    "more a little later.";

http::Request request_for(std::string_view url, const Identity& identity) {
    http::Request request{.url = std::string(trim(url))};
    if (!identity.user_agent.empty())
        request.headers.emplace_back("User-Agent", identity.user_agent);
    if (!identity.cookies.empty())
        request.headers.emplace_back("Cookie", identity.cookies);
    return request;
}

// Empty when it is missing or not plain ASCII.
std::string plain_header(const http::Response& response, const char* name) {
    auto value = response.header(name).value_or("");
    return is_plain_ascii(value) ? value : "";
}

// The query and fragment go first, so that a slash in them isn't taken for one of the path:
// host/docs/plan%20b.pdf?x=a/b gives "plan b.pdf". Expects an address with its scheme. A bare host
// has no slash after it and gives an empty text.
std::string last_segment(std::string_view url) {
    auto rest = url.substr(0, url.find_first_of("?#")).substr(url.find("://") + 3);
    auto slash = rest.rfind('/');
    return slash == std::string_view::npos ? "" : percent_decode(rest.substr(slash + 1));
}

std::string name_for(const http::Response& response, const OptionalText& given) {
    auto from_server = disposition_name(plain_header(response, "Content-Disposition"));
    // The caller's name comes before the server's, and that before the address. Each is judged
    // after cleaning, so a name of nothing but dots counts as missing and the next one gets its
    // turn.
    for (const auto& candidate : {given.value_or(""), from_server.value_or(""), last_segment(response.url())})
        if (auto name = clean_name(candidate); !name.empty())
            return name;
    return "download";
}

// Goes by how the bytes begin, since a server can send a page under any content type. Case and
// leading blanks don't matter, and "<html" is left open because attributes may follow.
bool is_web_page(std::string_view bytes) {
    auto start = ascii_lower(trim_start(bytes.substr(0, 512)));
    return start.starts_with("<!doctype html") || start.starts_with("<html");
}

} // namespace

Result<Download> download(std::string_view url, const Identity& identity, const OptionalText& name,
                          const std::stop_token& stop) {
    TRY(check_url(url));
    TimeLimit limit(time_limit, stop);
    // Once the limit has run out, the transfer's own error only tells that it was stopped, so the
    // agent reads "timed out" instead.
    auto broken_off = [&](const std::string& error) {
        return fail("couldn't download {}: {}", url, limit.expired() ? "timed out" : error);
    };

    auto response = http::send(request_for(url, identity), limit.token());
    if (!response)
        return broken_off(response.error());
    if (!response->succeeded())
        return fail("{} returned {}. If it needs a sign-in or a human check, open it with browser_open, get "
                    "past it (browser_ask_user if needed), and save it again.",
                    url, response->status_text());
    // Lower-case because with_extension and check_document compare it as it is. Parameters such as
    // "; charset=utf-8" are still on it, hence the tests by prefix.
    auto content_type = ascii_lower(plain_header(*response, "Content-Type"));
    if (content_type.starts_with("text/html"))
        return fail("{} is a web page, not a file. Find the link to the document itself (a PDF, for example) "
                    "and save that, or read the page with browser_open.",
                    url);

    auto body = response->read_up_to(files::max_size);
    if (!body)
        return broken_off(body.error());
    // The outer result fails when the transfer does; an empty inner one means that the body went
    // over the limit.
    if (!*body)
        return fail("{} is larger than the {} limit for attached files", url,
                    files::size_text(files::max_size));
    Download file{with_extension(name_for(*response, name), content_type), std::move(**body)};
    TRY(check_document(url, file.name, content_type, file.bytes));
    return file;
}

Result<> check_document(std::string_view url, std::string_view name, std::string_view content_type,
                        std::string_view bytes) {
    if (bytes.empty())
        return fail("{} sent an empty file, so nothing was saved. {}", url, retry_advice);
    if (is_web_page(bytes))
        return fail("{} sent a web page (maybe a sign-in, error, or viewer page), not the document. {}", url,
                    retry_advice);
    // Either sign is enough: "plan.PDF" sent as application/octet-stream must be a PDF too. The
    // marker may stand anywhere in the first 1024 bytes, so a few stray bytes ahead of it do no
    // harm.
    bool expects_pdf = content_type.starts_with("application/pdf") || ascii_lower(name).ends_with(".pdf");
    if (expects_pdf && !contains(bytes.substr(0, 1024), "%PDF-"))
        return fail("{} should be a PDF but isn't one ({} of something else). {}", url,
                    files::size_text(bytes.size()), retry_advice);
    return files::check_bytes(name, bytes, embedded::pictures::placeholder_tiff());
}

} // namespace vesk_core::browse
