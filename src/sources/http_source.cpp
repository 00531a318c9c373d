/*
 * Sends a query as JSON to a configured web address and turns the answer into listings. `search`
 * is a thin wrapper: `post` does the exchange, and its result, reply or error, goes through
 * `secrets_` before the caller gets it. Those secrets are built from the same configured headers
 * that `post` adds to the request.
 */
#include "sources/http_source.hpp"

#include "sources/reply.hpp"
#include "support/http.hpp"

namespace vesk_core::sources {
namespace {

constexpr std::size_t largest_explanation = 64 << 10;
constexpr std::size_t explanation_shown = 300;

} // namespace

HttpSource::HttpSource(const SourceEntry& entry)
    : ListingSource(entry.id, entry.name), url_(entry.url), headers_(entry.headers), secrets_(entry.headers) {
}

Result<SearchReply> HttpSource::search(const Query& query, const std::stop_token& stop) {
    return secrets_.hide_in(post(query, stop));
}

// No error names the address: it can hold a key too.
Result<SearchReply> HttpSource::post(const Query& query, const std::stop_token& stop) const {
    http::Request request{.method = "POST", .url = url_, .body = to_json_text(query)};
    request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    request.headers.insert(request.headers.end(), headers_.begin(), headers_.end());
    auto response = TRY(http::send(std::move(request), stop).context("request failed"));

    if (!response.succeeded()) {
        // An explanation that cannot be read, or is over 64 KiB, becomes an empty text, so the
        // caller still gets the HTTP status.
        auto body = response.read_up_to(largest_explanation).value_or(std::nullopt).value_or("");
        // Hidden before it is cut short, or half a key could be left.
        auto explanation = collapse_spaces(secrets_.hide(body));
        return fail("HTTP {}{}{}", response.status_text(), explanation.empty() ? "" : ": ",
                    first_characters(explanation, explanation_shown));
    }
    auto body = TRY(response.read_up_to(largest_reply).context("response broke off"));
    // An empty optional means the size limit was passed, which is told apart from a broken
    // connection.
    if (!body)
        return fail("response is larger than {} MiB", largest_reply >> 20);
    return parse_reply(*body);
}

} // namespace vesk_core::sources
