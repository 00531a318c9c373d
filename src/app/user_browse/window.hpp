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

// How many pages have begun and ended loading, over all the windows that a run has had.
struct Loads {
    std::atomic<std::uint64_t> started = 0;
    std::atomic<std::uint64_t> finished = 0;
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
    Ask ask;
    std::stop_source ended;
};

Result<shell::Window> open_window(const std::shared_ptr<Run>& run, std::string url);

void announce_window(const Run& run);
void emit(const Run& run, SortedJson event);

} // namespace vesk_app_lib::user_browse
