/*
 * Paces the fetching of pages and provides the loader that uses plain HTTP. The channel holds a
 * single turn, the time from which the next page may be asked for. `load` takes it, waits until
 * then, calls the subclass's `fetch` and puts a later time back, so callers on several threads
 * queue up.
 */
#include "sources/page_loader.hpp"

#include "support/http.hpp"

namespace vesk_core::sources {

PageLoader::PageLoader(Duration pause) : pause_(pause) {
    // The first turn is due at once; without it every `load` would wait on an empty channel.
    turn_.send(Clock::now());
}

Result<LoadedPage> PageLoader::load(const std::string& url, const std::stop_token& stop) {
    auto allowed_from = turn_.receive(stop);
    if (!allowed_from)
        return stopped();
    // Rounded up, so that the wait never ends before the turn is due.
    if (!sleep_for(std::chrono::ceil<Duration>(*allowed_from - Clock::now()), stop)) {
        // The turn goes back with its old time, as no page was asked for.
        turn_.send(*allowed_from);
        return stopped();
    }
    auto page = fetch(url, stop);
    // Sent after a failed fetch too, and the pause runs from the end of the fetch.
    turn_.send(Clock::now() + pause_);
    return page;
}

Result<LoadedPage> HttpLoader::fetch(const std::string& url, const std::stop_token& stop) {
    http::Headers headers{{"User-Agent", "Vesk"}, {"Accept", "text/html, application/json"}};
    auto response = TRY(http::send({.url = url, .headers = headers}, stop));
    auto body = TRY(response.read_up_to(largest_page));
    if (!body)
        return fail("the page is too large");
    return LoadedPage{response.url(), response.status(), std::move(*body)};
}

Result<> HttpLoader::open_for_user(const std::string&, const std::stop_token&) {
    return fail("only the desktop application can show the site's pages");
}

Result<std::vector<std::string>> HttpLoader::cookie_names(const std::string&, const std::stop_token&) {
    return std::vector<std::string>();
}

std::string HttpLoader::description() const {
    return "over plain HTTP";
}

std::string HttpLoader::refusal_advice() const {
    return "Try again later, or from the desktop application, where you can pass the check yourself.";
}

} // namespace vesk_core::sources
