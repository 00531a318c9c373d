// A research run's window, and what the main window is told about it.
#pragma once

#include "app/core.hpp"
#include "app/user_browse/ask.hpp"
#include "browse/protocol.hpp"
#include "shell/window.hpp"
#include "support/guarded.hpp"
#include "support/sqlite.hpp"

#include <atomic>

namespace vesk_app_lib::user_browse {

inline constexpr const char* window_title = "Research browser (Vesk)";

// How many pages have begun, been answered and ended loading, over all the windows that a run has had.
struct Loads {
    struct Counts {
        std::uint64_t started = 0;
        std::uint64_t committed = 0;
        std::uint64_t finished = 0;
    };

    std::atomic<std::uint64_t> started = 0;
    std::atomic<std::uint64_t> committed = 0;
    std::atomic<std::uint64_t> finished = 0;

    Counts now() const { return {started, committed, finished}; }
};

// What came of the address that the agent last opened, as far as the window's loads tell. A load starts under
// the address of the page that sent the window on, and a redirect of the server keeps the load.
struct Arrival {
    std::string asked;
    std::string before;           // the page that the window showed then
    std::string latest;           // the address under which the latest load started
    std::string committed;        // that of the page that the latest load brought, if it brought one
    unsigned starts = 0;          // since the window was sent there
    bool asked_committed = false; // the page asked for came, whatever followed it
    OptionalText error;           // why the latest load failed

    // A page that reloads itself can take the place of the one asked for under its address; it brings back
    // the page before, where a redirect of the server brings another.
    bool is_of_the_asked() const;
};

// One research run, as its browser knows it.
struct Run {
    std::string key;
    Id thread = 0;
    std::optional<Id> project;
    std::string label; // of its window, whether or not one is open
    Loads loads;
    // Its page left a script of ours unanswered, and hasn't answered one since.
    std::atomic<bool> stuck = false;
    // What its pages put up since the agent last read one; they were answered at once.
    Guarded<std::vector<browse::Dialog>> dialogs;
    // The address of a file that a load brought in place of a page, which the window did not download.
    Guarded<OptionalText> refused_file;
    // Its page asked for a user name and password, which only the user may give it.
    std::atomic<bool> asks_sign_in = false;
    Guarded<std::optional<shell::PageEnd>> page_ended;
    Guarded<Arrival> arrival;
    // How the page that the agent reads next came, when not as asked.
    Guarded<OptionalText> notice;
    Ask ask;
    std::stop_source ended;
};

Result<shell::Window> open_window(const std::shared_ptr<Run>& run, std::string url);

// Tells the run's agent with the next page it reads.
void note(Run& run, std::string_view kind, std::string_view message);

void announce_window(const Run& run);
void emit(const Run& run, SortedJson event);

} // namespace vesk_app_lib::user_browse
