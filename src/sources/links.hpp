// Homes read from their own pages: adding one from a pasted link, and reading the tracked ones again.
#pragma once

#include "model/project.hpp"
#include "sources/listing_source.hpp"
#include "store/db.hpp"
#include "support/guarded.hpp"

namespace vesk_core::links {

// The first enabled source that reads the link; null when there is none.
const sources::Configured* reader(const sources::SourceList& sources, std::string_view url);

// Under the source's time limit.
Result<Listing> open(const sources::Configured& entry, std::string_view url, const std::stop_token& stop);

struct NewLink {
    std::string url;
    std::optional<Stage> stage;
    std::optional<Id> project; // none: the one that the home must belong in
};

struct Added {
    std::string source_id;
    ResultRow row;
};

// The listing stays recorded even when the home cannot be filed in a project.
Result<Added> add(Guarded<Db>& db, const sources::SourceList& sources, const NewLink& link, Seconds now,
                  const std::stop_token& stop);

// A home whose status or price moved. Both pairs are filled in, whichever it was.
struct Change {
    std::string key;
    std::string title;
    std::string source_id;
    OptionalText status_from;
    OptionalText status_to;
    std::optional<Price> price_from;
    std::optional<Price> price_to;

    VESK_RECORD(Change, key, title, source_id, status_from, status_to, price_from, price_to)
};

struct Rechecked {
    std::uint64_t checked = 0;
    std::uint64_t no_link = 0; // homes that no enabled source can read again
    std::vector<Change> changes;
    std::vector<std::string> errors;

    VESK_RECORD(Rechecked, checked, no_link, changes, errors)
};

struct Progress {
    std::uint64_t done = 0;
    std::uint64_t total = 0;

    VESK_RECORD(Progress, done, total)
};

// Stale: not reported on for twelve hours.
enum class Scope { stale, all };

// One page at a time. Only a failure of the database, or the token, ends it early.
Result<Rechecked> recheck(Guarded<Db>& db, const sources::SourceList& sources, Scope scope, Seconds now,
                          const std::function<void(Progress)>& on_progress, const std::stop_token& stop);

} // namespace vesk_core::links
