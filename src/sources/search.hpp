// The search run: every enabled source at once, each recorded and reported as it finishes.
#pragma once

#include "sources/listing_source.hpp"
#include "store/db.hpp"
#include "support/guarded.hpp"

namespace vesk_core::search {

struct Request {
    std::uint64_t id = 0; // the page's own number for this search
    Query query;
    std::optional<Id> saved_id;
};

// One source's answer to one search.
struct SourceOutcome {
    std::uint64_t search_id = 0;
    std::string source_id;
    std::string source_name;
    std::uint64_t elapsed_ms = 0;
    std::vector<ResultRow> rows;
    OptionalText error;
    std::vector<std::string> warnings;

    VESK_RECORD(SourceOutcome, search_id, source_id, source_name, elapsed_ms, rows, error, warnings)
};

// Both are called on the thread of `run`, without the database lock.
struct Listener {
    std::function<void(const SourceOutcome&)> on_source;
    std::function<void()> on_done;
};

// A source's failure is part of its outcome; the run itself fails only when a saved search cannot be stored.
Result<> run(Guarded<Db>& db, const sources::SourceList& sources, const Request& request,
             const Listener& listener, const std::stop_token& stop);

} // namespace vesk_core::search
