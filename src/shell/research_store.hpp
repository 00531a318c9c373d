// What research sites store. They keep their cookies for good, and the rest (IndexedDB with its Blobs, the
// Cache API, local storage, service workers, the HTTP cache) for a run at most, within bounds of their size.
//
// WebKit's own quota leaves out the files of IndexedDB's Blobs, so the store's folder is measured instead.
#pragma once

#include "support/files.hpp"

#include <stop_token>

namespace vesk_core::shell::research_store {

inline constexpr std::uint64_t most_by_a_site = 50'000'000;
inline constexpr std::uint64_t most_in_all = 300'000'000;
inline constexpr std::string_view cookie_file = "cookies.sqlite3";

// A site is a registrable domain, or an address.
struct Site {
    std::string name;
    std::uint64_t bytes = 0;
};

struct Measure {
    std::vector<Site> sites;  // the largest first
    std::uint64_t in_all = 0; // with what belongs to no site that the folder names, such as service workers
};

// Makes the folder the store's, and removes all from it but the cookies. Before WebKit uses it.
void open(const fs::path& folder);

// What the sites keep on the disk now, but their cookies and the HTTP cache. For any thread; reads the disk.
Measure measure();

// Remove what a site keeps, or what all keep, but their cookies. Wait for the GUI thread. A site fails when
// WebKit keeps nothing under its name, since `measure` only guesses how WebKit groups what sites store.
Result<> forget(const std::string& site, const std::stop_token& stop);
Result<> forget_all(const std::stop_token& stop);

} // namespace vesk_core::shell::research_store
