/*
 * Carries out an agent's browser action: perform picks the act overload for its type, and most of
 * these find the run's window, drive the page and reply with a snapshot of the result. The shared
 * Run ties the calls together, as its label is how each action finds the window again. Only
 * opening a page creates a window; clicking, filling, going back, taking a snapshot and asking the
 * user fail once it is closed. Saving a file goes round the page and downloads with the browser's
 * identity.
 */
#include "app/user_browse/actions.hpp"

#include "app/user_browse/page.hpp"
#include "browse/address.hpp"
#include "browse/download.hpp"
#include "model/research.hpp"
#include "support/hang_up.hpp"
#include "support/tasks.hpp"

namespace vesk_app_lib::user_browse {
namespace {

namespace action = browse::action;
namespace reply = browse::reply;
using browse::Reply;

constexpr std::chrono::minutes longest_wait_for_user{10};
constexpr std::size_t longest_ask_in_title = 80;

// The window is looked up anew for each action, because the user may have closed it since the last
// one. The error tells the agent which tool starts it again.
Result<Page> open_page(Run& run) {
    auto window = shell::Window::find(run.label);
    if (!window)
        return fail("the browser window was closed; open a page with browser_open to start again");
    return Page{*window, run};
}

Result<Reply> page_reply(const Page& page) {
    return Reply(TRY(page.snapshot()));
}

Result<Reply> step(const Context& context, std::string_view op, const SortedJson& arg) {
    auto page = TRY(open_page(*context.run));
    TRY(page.step(op, arg));
    return page_reply(page);
}

Result<Reply> act(const action::Open& open, const Context& context) {
    auto& run = *context.run;
    auto url = TRY(browse::parse_url(open.url));
    // Emptied before either branch starts a load, so that nothing from an earlier page carries
    // over into this one.
    run.refused_file.lock()->reset();
    if (auto page = open_page(run)) {
        TRY(page->navigate(url));
        return page_reply(*page);
    }
    // Both lines must come before the window opens, because it may begin to load at once, and
    // arrive needs a mark from before that load.
    auto before = run.loads.now();
    expect(run, url);
    auto window = TRY(open_window(context.run, url));
    Page page{window, run};
    TRY(page.arrive(url, before));
    return page_reply(page);
}

Result<Reply> act(const action::Snapshot&, const Context& context) {
    return page_reply(TRY(open_page(*context.run)));
}

Result<Reply> act(const action::Click& click, const Context& context) {
    return step(context, "click", {{"ref", click.ref}});
}

Result<Reply> act(const action::Fill& fill, const Context& context) {
    return step(context, "fill", {{"ref", fill.ref}, {"text", fill.text}, {"submit", fill.submit}});
}

Result<Reply> act(const action::Back&, const Context& context) {
    auto page = TRY(open_page(*context.run));
    TRY(page.go_back());
    return page_reply(page);
}

std::string title_asking(std::string_view ask) {
    // An ask of 100 characters is cut to its first 80 and gets the ellipsis. One of 80 or fewer
    // comes back equal to the original and gets none.
    auto shown = first_characters(ask, longest_ask_in_title);
    return fmt::format("{}{} (click Done in Vesk when finished)", shown, shown == ask ? "" : "…");
}

std::optional<Answer> wait_for_user(Run& run, const shell::Window& window, const std::string& ask,
                                    const std::stop_token& stop) {
    // Read here and not in show, because Ask::wait calls show under its lock, where nothing may
    // wait. Each repeat of show therefore sends the address that the page had when the asking
    // began.
    auto url = window.url(stop).value_or("");
    window.present();
    auto show = [&] {
        // Asked again, the page puts up WebKit's form for the user to fill in.
        if (run.asks_sign_in)
            window.reload();
        window.set_title(title_asking(ask));
        emit(run, {{"type", "browse"}, {"request", run.label}, {"url", url}, {"ask", ask}});
    };
    auto withdraw = [&] {
        emit(run, {{"type", "browse_done"}, {"request", run.label}});
        window.set_title(window_title);
    };
    return run.ask.wait(show, withdraw, stop);
}

Result<Reply> act(const action::AskUser& ask, const Context& context) {
    auto page = TRY(open_page(*context.run));
    // The stops are chained: the run's own token goes into the watch on the agent's connection,
    // whose token goes into the time limit. The wait below then has a single token to heed.
    UntilHangUp agent(context.connection, UntilHangUp::Sign::stopped_sending, context.stop());
    TimeLimit limit(longest_wait_for_user, agent.token());

    auto answer = wait_for_user(*context.run, page.window, ask.ask, limit.token());
    // The answer is tested first, so one given just as the time runs out still counts. No answer
    // before the limit means that the agent or the run has stopped, and that is reported in the
    // same way as a skip by the user.
    if (!answer && limit.expired())
        return reply::Skipped{"the buyer didn't get to it within 10 minutes"};
    if (!answer || answer == Answer::skipped)
        return reply::Skipped{"the buyer skipped it"};
    // Closing counts as an answer too, so the agent is still shown the page as the user left it.
    // The snapshot must come before destroy, and its error is held back until the window is gone.
    auto as_left = page_reply(page);
    if (answer == Answer::closed)
        page.window.destroy();
    return as_left;
}

// The research windows share their cookies, which outlast them, and the main window has the same user agent.
Result<browse::Identity> identity_for(const std::string& url, const Context& context) {
    auto window = shell::Window::find(context.run->label);
    if (!window)
        window = shell::Window::find(shell::main_label);
    if (!window)
        return fail("Vesk's window is closed");

    std::vector<std::string> cookies;
    // Cookies that can't be read are no reason to fail: the download is then tried without them,
    // just as an unreadable user agent becomes an empty one.
    if (auto found = shell::cookies(shell::Store::research, url, context.stop()))
        for (const auto& [name, value] : *found)
            cookies.push_back(fmt::format("{}={}", name, value));
    auto user_agent = Page{*window, *context.run}.eval_raw("navigator.userAgent");
    return browse::Identity{user_agent.value_or(""), join(cookies, "; ")};
}

Result<Reply> act(const action::SaveFile& save, const Context& context) {
    const auto& run = *context.run;
    auto url = TRY(browse::parse_url(save.url));
    auto identity = TRY(identity_for(url, context));
    auto [name, bytes] = TRY(browse::download(save.url, identity, save.name, context.stop()));

    // The download is complete before the database lock is taken, so a slow site does not hold up
    // other users of the database.
    auto file = TRY(context.db.lock()->attach_bytes(context.paths, run.key, {.thread = run.thread}, name,
                                                    bytes, unix_now()));
    // The file is stored by now, so if the record can't be read, the page merely misses this
    // update and the agent still gets its reply. The lock ends with the condition and is not held
    // during emit.
    if (auto record = context.db.lock()->research_for(run.key, run.project))
        emit(run, {{"type", "research"}, {"research", SortedJson(to_json_value(*record))}});
    return reply::Saved{file.name, file.size, context.paths.attachment(file)};
}

} // namespace

Result<Reply> perform(const browse::Action& action, const Context& context) {
    // The choice is made by overload, so a new kind of action won't compile until it has an act of
    // its own.
    return std::visit([&](const auto& chosen) { return act(chosen, context); }, action);
}

} // namespace vesk_app_lib::user_browse
