// Reading and working the page in a research window, through resources/research-browser/page-script.js.
#pragma once

#include "app/user_browse/window.hpp"
#include "browse/protocol.hpp"

namespace vesk_app_lib::user_browse {

// Every wait ends when the run does.
struct Page {
    shell::Window window;
    Run& run;

    // The string that an expression gives in the page.
    Result<std::string> eval_raw(const std::string& expression) const;
    Result<browse::Snapshot> snapshot() const;

    // Runs one of the page script's operations, and waits for whatever load it sets off.
    Result<> step(std::string_view op, const SortedJson& arg) const;
    // Goes to the address and waits for its page: `arrive`.
    Result<> navigate(const std::string& url) const;
    // Goes back a page, also from one that doesn't respond.
    Result<> go_back() const;
    // Waits for the page at the address, whose load the window began after `before`. A page whose text has
    // come is no error, however long the rest of it takes, nor one that went on to another by itself: the
    // next snapshot tells of each. A file in its place is one, and so is a load that failed.
    Result<> arrive(const std::string& url, const Loads::Counts& before) const;
};

// Before the run's window is sent to the address from the one that it shows, or opened at it.
void expect(Run& run, const std::string& url, const std::string& shown = {});

} // namespace vesk_app_lib::user_browse
