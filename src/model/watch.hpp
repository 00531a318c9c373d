// What changed in a saved search since the user last marked it as seen.
#pragma once

#include "model/listing.hpp"

namespace vesk_core::watch {

// What one source reported for one home in a saved search.
struct Row {
    std::string source;
    std::string key;
    std::optional<Price> price;
    OptionalText status;

    VESK_RECORD(Row, source, key, price, status)
};

// One run of a saved search. A source that failed has no place in it.
struct Run {
    std::vector<std::string> sources; // that answered, even with nothing
    std::vector<Row> rows;
};

// A pair of values is filled in only when that value moved.
struct Change {
    std::string key;
    bool new_ = false;
    bool gone = false;
    std::optional<Price> price_from;
    std::optional<Price> price_to;
    OptionalText status_from;
    OptionalText status_to;

    VESK_RECORD(Change, key, new_, gone, price_from, price_to, status_from, status_to)
};

// A home that no source reports for the search any more.
struct GoneListing {
    std::string key;
    std::string title;
    std::optional<Price> price; // the lowest that its sources last had
    SortedJson listing;         // the merged view
    std::vector<std::string> sources;
    std::optional<Seconds> since;
    bool unseen = false;

    VESK_RECORD(GoneListing, key, title, price, listing, sources, since, unseen)
};

struct Changes {
    std::optional<Seconds> last_run_at;
    std::optional<Seconds> seen_at;
    std::vector<Change> changes;
    std::vector<GoneListing> gone; // the latest first

    VESK_RECORD(Changes, last_run_at, seen_at, changes, gone)
};

// Each home's rows, by its key.
using Homes = std::map<std::string, std::vector<Row>>;

// The homes that are new or whose price or status moved, in the order of their keys.
std::vector<Change> compare(const Homes& baseline, const Homes& current);

} // namespace vesk_core::watch
