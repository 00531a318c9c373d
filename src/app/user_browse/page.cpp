#include "app/user_browse/page.hpp"

#include "browse/address.hpp"
#include "embedded/resources.hpp"
#include "support/tasks.hpp"

#include <algorithm>
#include <array>

namespace vesk_app_lib::user_browse {
namespace {

using namespace std::chrono_literals;

constexpr auto time_to_answer = 15s;
// A page that is free answers at once; one that a script of its own holds never does.
constexpr auto time_to_answer_a_check = 2s;
constexpr auto time_to_tell_of_an_end = 2s;
constexpr auto time_to_start_loading = 600ms;
constexpr auto time_to_load = 30s;
// For what a page's scripts fetch and draw once it has loaded.
constexpr auto time_to_draw = 700ms;

Failure unexpected_result() {
    return fail("the page returned something unexpected");
}

// What the page script reports as an error is one here too.
Result<Json> eval(const Page& page, std::string_view op, const SortedJson& arg) {
    auto text =
        TRY(page.eval_raw(fmt::format("({})({}, {})", embedded::resources::research_browser_page_script_js(),
                                      to_json_text(op), to_json_text(arg))));
    auto value = parse_json(text);
    if (!value)
        return unexpected_result();
    if (auto error = member_as<std::string>(*value, "error"))
        return Failure(*error);
    return value;
}

void wait_for(const Page& page, const std::function<bool()>& condition, Duration limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition() && page.window.is_open() && std::chrono::steady_clock::now() < deadline)
        if (!sleep_for(100ms, page.run.ended.get_token()))
            return;
}

void settle(const Page& page) {
    const auto& loads = page.run.loads;
    auto is_at_rest = [&] { return loads.finished >= loads.started; };
    wait_for(page, is_at_rest, time_to_load);
    sleep_for(time_to_draw, page.run.ended.get_token());
}

bool responds(const Page& page) {
    TimeLimit limit(time_to_answer_a_check, page.run.ended.get_token());
    return page.window.evaluate("true", limit.token()).has_value();
}

// Ends a page that doesn't respond, so that the next load starts afresh in a process of its own; otherwise
// the load would wait behind the page's script too. Whether it did.
bool free_if_stuck(const Page& page) {
    if (responds(page))
        return false;
    page.window.end_page_process();
    page.run.stuck = false;
    return true;
}

// Waits for the load that an action may set off.
void follow(const Page& page, std::uint64_t started_before) {
    auto has_started = [&] { return page.run.loads.started > started_before; };
    wait_for(page, has_started, time_to_start_loading);
    settle(page);
}

// Whether the page that the window was sent to has all its text, if not the rest.
bool has_its_text(const Page& page, const Loads::Counts& before) {
    if (page.run.loads.committed <= before.committed)
        return false;
    TimeLimit limit(time_to_answer_a_check, page.run.ended.get_token());
    auto state = page.window.evaluate("document.readyState", limit.token());
    return state && state->is_string() && *state != "loading";
}

constexpr std::array<std::pair<shell::PageEnd, std::string_view>, 2> page_ends{{
    {shell::PageEnd::crashed, "crashed"},
    {shell::PageEnd::out_of_memory, "ran out of memory"},
}};

std::optional<Failure> page_has_ended(const Page& page) {
    auto end = *page.run.page_ended.lock();
    if (!end)
        return std::nullopt;
    auto wording = std::ranges::find(page_ends, *end, &decltype(page_ends)::value_type::first)->second;
    return fail("the page's process ended (it {}), so the window shows nothing now; open the page again with "
                "browser_open",
                wording);
}

// Whether the address only names a place in the page that is shown.
bool is_place_in(std::string_view url, std::string_view shown) {
    return contains(url, "#") && url.substr(0, url.find('#')) == shown.substr(0, shown.find('#'));
}

} // namespace

Result<std::string> Page::eval_raw(const std::string& expression) const {
    if (auto ended = page_has_ended(*this))
        return std::move(*ended);
    if (run.stuck && !responds(*this))
        return fail("the page is still busy with a script of its own and doesn't respond; open it again with "
                    "browser_open, or go back with browser_back");
    TimeLimit limit(time_to_answer, run.ended.get_token());
    auto value = window.evaluate(expression, limit.token());
    run.stuck = !value && limit.expired();
    if (value && value->is_string())
        return std::string(text_of(*value));
    // WebKit gives up on what it asked of a page whose process has gone before it tells of the end.
    if (!limit.expired())
        wait_for(
            *this, [&] { return page_has_ended(*this).has_value(); }, time_to_tell_of_an_end);
    if (auto ended = page_has_ended(*this))
        return std::move(*ended);
    if (value)
        return unexpected_result();
    if (!window.is_open())
        return fail("the browser window closed");
    if (limit.expired())
        return fail("the page didn't respond; it may still be loading, so take another snapshot");
    return fail("browser: {}", value.error());
}

Result<browse::Snapshot> Page::snapshot() const {
    auto value = TRY(eval(*this, "snapshot", nullptr));
    auto page = TRY(from_json_value<browse::Snapshot>(value).context("couldn't read the page"));
    page.notice = std::exchange(*run.notice.lock(), std::nullopt);
    if (auto file = std::exchange(*run.refused_file.lock(), std::nullopt))
        run.dialogs.lock()->push_back({"download", std::move(*file)});
    page.dialogs = std::exchange(*run.dialogs.lock(), {});
    return page;
}

Result<> Page::step(std::string_view op, const SortedJson& arg) const {
    auto started_before = run.loads.started.load();
    TRY(eval(*this, op, arg));
    follow(*this, started_before);
    return {};
}

Result<> Page::navigate(const std::string& url) const {
    auto stop = run.ended.get_token();
    bool afresh = free_if_stuck(*this);
    for (int attempt = 1;; ++attempt) {
        auto before = run.loads.now();
        auto shown = window.url(stop).value_or("");
        bool loads_nothing = !afresh && is_place_in(url, shown);
        expect(run, url, shown);
        TRY(window.navigate(url, stop).context("browser"));
        if (loads_nothing) {
            settle(*this);
            return {};
        }
        auto arrived = arrive(url, before);
        auto arrival = *run.arrival.lock();
        // A page that sends the window elsewhere all the time can take the place of the one asked for before
        // it comes; in a process of its own, nothing is left of it.
        if (attempt == 2 || arrival.asked_committed || arrival.is_of_the_asked())
            return arrived;
        window.end_page_process();
        afresh = true;
    }
}

// The window's own history serves a page that can't run the page script.
Result<> Page::go_back() const {
    if (!free_if_stuck(*this))
        return step("back", SortedJson::object());
    auto started_before = run.loads.started.load();
    TRY(window.go_back(run.ended.get_token()).context("browser"));
    follow(*this, started_before);
    return {};
}

Result<> Page::arrive(const std::string& url, const Loads::Counts& before) const {
    auto has_finished = [&] { return run.loads.finished > before.finished; };
    wait_for(*this, has_finished, time_to_load);
    if (std::exchange(*run.refused_file.lock(), std::nullopt))
        return fail(
            "{} is a file, not a page, so the window didn't download it. Save it into the home's files "
            "with save_file.",
            url);
    if (has_finished()) {
        settle(*this);
        auto arrival = *run.arrival.lock();
        if (arrival.is_of_the_asked() && arrival.error)
            return fail("{} didn't open: {}. The window still shows the page before.", url, *arrival.error);
        // WebKit brings an empty page in place of one at a port that other kinds of service use.
        if (arrival.is_of_the_asked() && arrival.committed == "about:blank" && url != "about:blank")
            return fail("{} didn't open: the browser doesn't connect to its port, which is kept for other "
                        "kinds of service than the web.",
                        url);
        if (!arrival.asked_committed)
            return fail("{} didn't open: the page before it kept loading others in its place. Try it again, "
                        "or go on without it.",
                        url);
        // A page that loads itself again under the address asked for is still that page.
        auto shown = arrival.committed.empty() ? arrival.latest : arrival.committed;
        if (!arrival.is_of_the_asked() && !browse::same_page(shown, url))
            *run.notice.lock() = fmt::format("{} went on to another page by itself; this is that one.", url);
        return {};
    }
    bool has_text = has_its_text(*this, before);
    window.stop_loading();
    if (!has_text && run.loads.committed > before.committed)
        return fail("{} didn't finish loading within 30 seconds, so the window stopped it there; a snapshot "
                    "shows what had come of it.",
                    url);
    if (!has_text)
        return fail("{} didn't load within 30 seconds: no page came from it, and the window still shows the "
                    "page before. Try it again later, or go on without it.",
                    url);
    *run.notice.lock() = fmt::format("{} was still loading after 30 seconds, so the window stopped it there; "
                                     "this is what it showed by then, and pictures or parts may be missing.",
                                     url);
    sleep_for(time_to_draw, run.ended.get_token());
    return {};
}

void expect(Run& run, const std::string& url, const std::string& shown) {
    *run.arrival.lock() = {.asked = url, .before = shown};
    run.notice.lock()->reset();
}

} // namespace vesk_app_lib::user_browse
