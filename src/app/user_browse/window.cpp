/*
 * Opens a run's window and records in its Run what the window's callbacks report: loads, dialogs,
 * refusals and the end of a page's process. The Page methods poll that record to learn when a load
 * is over and what came of it, and a snapshot hands the notes to the agent and empties them. Each
 * callback that needs the run holds a shared pointer to it, so it can still run after the bridge
 * has dropped the run. Events for the main window go out through `emit`, under the run's key.
 */
#include "app/user_browse/window.hpp"

#include "browse/address.hpp"
#include "embedded/resources.hpp"

#include <algorithm>
#include <array>

namespace vesk_app_lib::user_browse {
namespace {

using Kind = shell::ScriptDialog::Kind;

// Each kind that can arrive needs its row, here and in refusal_kinds, since the lookups use the
// row they find without checking for the end.
constexpr std::array<std::pair<Kind, std::string_view>, 4> dialog_kinds{{
    {Kind::alert, "alert"},
    {Kind::confirm, "confirm"},
    {Kind::prompt, "prompt"},
    {Kind::leave_page, "leave_page"},
}};

// A page that puts up dialogs in a loop is told of in part.
constexpr std::size_t most_dialogs = 20;
constexpr std::size_t longest_dialog_message = 1000;

using Refused = shell::Refusal::Kind;

constexpr std::array<std::pair<Refused, std::string_view>, 6> refusal_kinds{{
    {Refused::download, "download"},
    {Refused::sign_in, "sign_in"},
    {Refused::certificate, "certificate"},
    {Refused::print, "print"},
    {Refused::file, "file"},
    {Refused::clipboard, "clipboard"},
}};

void note_dialog(Run& run, const shell::ScriptDialog& dialog) {
    auto kind = std::ranges::find(dialog_kinds, dialog.kind, &decltype(dialog_kinds)::value_type::first);
    note(run, kind->second, dialog.message);
}

// A file that came in place of a page is kept apart from the other notes: Page::arrive makes an
// error of it, and otherwise the next snapshot lists it as a download.
void note_refusal(Run& run, const shell::Refusal& refusal) {
    if (refusal.is_page)
        return void(*run.refused_file.lock() = refusal.url);
    if (refusal.kind == Refused::sign_in)
        run.asks_sign_in = true;
    auto kind = std::ranges::find(refusal_kinds, refusal.kind, &decltype(refusal_kinds)::value_type::first);
    note(run, kind->second,
         refusal.kind == Refused::sign_in                                            ? refusal.realm
         : refusal.kind == Refused::download || refusal.kind == Refused::certificate ? refusal.url
                                                                                     : "");
}

// A new start clears what the load before it brought but keeps asked_committed. If the page asked
// for comes and its script then moves on, `starts` is 2 and is_of_the_asked turns false, yet
// Page::arrive still knows that the page came and gives a notice, not a failure.
void follow(Arrival& arrival, const shell::LoadNotice& load) {
    using Phase = shell::LoadNotice::Phase;
    if (load.phase == Phase::started) {
        arrival.latest = load.url;
        arrival.committed.clear();
        ++arrival.starts;
        arrival.error.reset();
    }
    if (load.phase == Phase::committed) {
        arrival.committed = load.url;
        // `committed` must be set first, since is_of_the_asked reads it.
        arrival.asked_committed = arrival.asked_committed || arrival.is_of_the_asked();
    }
    if (load.phase == Phase::finished)
        arrival.error = load.error;
}

void count(Loads& loads, shell::LoadNotice::Phase phase) {
    using Phase = shell::LoadNotice::Phase;
    ++(phase == Phase::started     ? loads.started
       : phase == Phase::committed ? loads.committed
                                   : loads.finished);
}

shell::WindowOptions options_for(const std::shared_ptr<Run>& run, std::string url) {
    return {
        .label = run->label,
        .store = shell::Store::research,
        .url = std::move(url),
        .title = window_title,
        .size = {1100, 850},
        .appearance = shell::Appearance::unfocused,
        .initialisation_script = std::string(embedded::resources::research_browser_stay_in_window_js()),
        .may_navigate = shell::is_of_the_web,
        .on_load =
            [run](const shell::LoadNotice& load) {
                // The end of a process and a request to sign in belong to the page before; until
                // page_ended is cleared, Page::eval_raw refuses to run anything.
                if (load.phase == shell::LoadNotice::Phase::started) {
                    run->asks_sign_in = false;
                    run->page_ended.lock()->reset();
                }
                // The arrival is updated before the count goes up. Page::arrive waits for the
                // count and then reads the arrival, so the other order could show it a load that
                // is not yet recorded.
                follow(*run->arrival.lock(), load);
                count(run->loads, load.phase);
            },
        // An alert would hold the page, and with it the agent, until someone answered it.
        .on_dialog = [run](const shell::ScriptDialog& dialog) { note_dialog(*run, dialog); },
        // Nothing that a page asks for may wait on the user unasked, or outlast the run.
        .on_refusal = [run](const shell::Refusal& refusal) { note_refusal(*run, refusal); },
        // The user signs in while the agent waits for them, in WebKit's form.
        .may_sign_in = [run] { return run->ask.is_waiting(); },
        .on_page_ended = [run](shell::PageEnd end) { *run->page_ended.lock() = end; },
        // An agent that waits for the user reads the page once more, and then closes the window itself.
        .may_close = [run] { return !run->ask.answer(Answer::closed); },
        .on_closed =
            [run] {
                // However the window went, an agent that still waits gets an answer.
                run->ask.answer(Answer::skipped);
                emit(*run, {{"type", "browser_closed"}, {"request", run->label}});
            },
    };
}

} // namespace

// Say the window showed /a and was sent to /b. A load that starts under /b and brings /a is the
// old page reloading, so this is false; one that brings /c was redirected, so it is true, as it is
// while nothing has come yet. A second start makes it false in each case.
bool Arrival::is_of_the_asked() const {
    using browse::same_page;
    bool brought_it = committed.empty() || same_page(committed, asked) || !same_page(committed, before);
    return starts == 1 && same_page(latest, asked) && brought_it;
}

// Call `expect` before this, not after: it replaces the run's arrival, and would wipe what the
// first load had already reported.
Result<shell::Window> open_window(const std::shared_ptr<Run>& run, std::string url) {
    auto window = TRY(shell::Window::open(options_for(run, std::move(url)), run->ended.get_token())
                          .context("could not open the browser window"));
    run->stuck = false;
    announce_window(*run);
    // A run that ended meanwhile found no window to close.
    if (run->ended.stop_requested())
        window.destroy();
    return window;
}

// Once the list is full, further notes are dropped until a snapshot empties it. The lock covers
// both the check and the push, so that two callbacks can't pass the bound together.
void note(Run& run, std::string_view kind, std::string_view message) {
    auto dialogs = run.dialogs.lock();
    if (dialogs->size() < most_dialogs)
        dialogs->push_back(
            {std::string(kind), std::string(first_characters(message, longest_dialog_message))});
}

// The label goes out as `request`, and comes back as such in Bridge::show and Bridge::answer.
void announce_window(const Run& run) {
    emit(run, {{"type", "browser"}, {"request", run.label}});
}

void emit(const Run& run, SortedJson event) {
    shell::emit("research-event", SortedJson{{"key", run.key}, {"event", std::move(event)}});
}

} // namespace vesk_app_lib::user_browse
