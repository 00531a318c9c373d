#include "app/browser.hpp"

#include "shell/window.hpp"

namespace vesk_app_lib {
namespace {

using shell::LoadNotice;
using shell::Window;

constexpr std::string_view reader_label = "listing-site-reader";
constexpr std::string_view visit_label = "listing-site-visit";
constexpr Duration between_looks{250};
constexpr const char* has_arrived =
    "location.protocol.startsWith('http') && document.readyState !== 'loading'";

// None between two pages, and for the one that WebKit itself shows after a failed load.
std::optional<sources::LoadedPage> page_in(const Window& window, const std::stop_token& stop) {
    auto document = window.document(stop);
    if (!document || document->status == 0)
        return std::nullopt;
    return sources::LoadedPage{std::move(document->url), document->status, std::move(document->body)};
}

// Only the page's own text is needed, so a picture or an advertisement that never comes is not waited for.
Result<sources::LoadedPage> wait_for_page(const Window& window, Channel<LoadNotice>& notices,
                                          const std::stop_token& stop) {
    LoadNotice latest;
    std::string error = "no page was loaded";
    while (!stop.stop_requested()) {
        auto notice = notices.receive(TimeLimit(between_looks, stop).token());
        latest = notice.value_or(latest);
        error = latest.error.value_or(error);
        bool finished = latest.phase == LoadNotice::Phase::finished;
        bool arrived = finished ? !latest.error : window.evaluate(has_arrived, stop).value_or(Json()) == true;
        if (auto page = arrived ? page_in(window, stop) : std::nullopt)
            return std::move(*page);
        // Not at once: a page that sends the window on to another ends its own load first.
        if (finished && !notice)
            return Failure(error);
    }
    return stopped();
}

} // namespace

// Each page gets a window of its own, so that none of the site's scripts runs on between searches.
Result<sources::LoadedPage> AppBrowser::fetch(const std::string& url, const std::stop_token& stop) {
    auto notices = std::make_shared<Channel<LoadNotice>>();
    shell::WindowOptions options{
        .label = std::string(reader_label),
        .url = url,
        .appearance = shell::Appearance::hidden,
        .may_navigate = shell::is_of_the_web,
        .on_load = [notices](const LoadNotice& notice) { notices->send(notice); },
    };
    auto window = TRY(Window::open(std::move(options), stop));
    auto page = wait_for_page(window, *notices, stop);
    window.destroy();
    return page;
}

Result<> AppBrowser::open_for_user(const std::string& url, const std::stop_token& stop) {
    shell::WindowOptions options{
        .label = std::string(visit_label),
        .url = url,
        .title = "Redfin · close this window when you are done",
        .may_navigate = shell::is_of_the_web,
    };
    auto shown = Window::find(visit_label);
    auto window = shown ? *shown : TRY(Window::open(std::move(options), stop));
    window.present();

    Channel<bool> closed;
    std::stop_callback on_closed(window.closed(), [&] { closed.send(true); });
    if (closed.receive(stop))
        return {};
    window.destroy();
    return stopped();
}

Result<std::vector<std::string>> AppBrowser::cookie_names(const std::string& url,
                                                          const std::stop_token& stop) {
    // The site's windows share the main window's jar, so asking needs no visit to the site.
    std::vector<std::string> names;
    for (auto& cookie : TRY(shell::cookies(shell::Store::application, url, stop)))
        if (!cookie.value.empty())
            names.push_back(std::move(cookie.name));
    return names;
}

std::string AppBrowser::description() const {
    return "in a hidden browser window";
}

std::string AppBrowser::refusal_advice() const {
    return "In Settings, choose Set up… beside Redfin and then Open Redfin…, pass the check, and try again.";
}

} // namespace vesk_app_lib
