// What listing sources are asked and what they report.
#pragma once

#include "support/environment.hpp"
#include "support/json.hpp"

namespace vesk_core {

// In whole dollars.
using Price = std::uint32_t;

// One home as one source reports it. The source's id travels beside it.
struct Listing {
    std::string id;       // the source's own
    OptionalText address; // the street line; it may carry the unit
    OptionalText unit;
    OptionalText city;
    OptionalText state;
    OptionalText zip;
    OptionalText parcel_id;
    OptionalText mls_id;
    std::string title;
    std::optional<Price> price;
    std::optional<std::uint16_t> beds;
    std::optional<float> baths;
    std::optional<std::uint32_t> sqft;
    std::optional<std::uint32_t> lot_sqft;
    std::optional<std::uint16_t> year_built;
    OptionalText property_type;
    OptionalText status;
    std::optional<std::uint32_t> days_on_market;
    std::optional<Price> hoa_monthly;
    std::optional<Price> tax_annual;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<float> distance_miles;
    OptionalText broker;
    OptionalText url;
    OptionalText photo_url;
    bool details_available = false;
    std::map<std::string, SortedJson> details;

    VESK_RECORD(Listing, id, address, unit, city, state, zip, parcel_id, mls_id, title, price, beds, baths,
                sqft, lot_sqft, year_built, property_type, status, days_on_market, hoa_monthly, tax_annual,
                latitude, longitude, distance_miles, broker, url, photo_url, details_available, details)
    static constexpr auto left_out_when_empty = word_list("details");

    // The key under which this source's report is recorded: the home key, if the listing has one.
    std::string key(std::string_view source) const;
    // Takes the photo and the details that this listing lacks.
    void keep_details_from(const Listing& previous);
    // Takes what this listing lacks of the facts that describe the house, not of those that describe the
    // sale.
    void fill_facts_from(const Listing& other);
    // Makes this listing, read again from its page, stand for the same home as the other.
    void keep_identity_of(const Listing& other);
};

// The criteria of one search.
struct Query {
    OptionalText zip;
    OptionalText city;
    OptionalText state;
    std::optional<std::uint32_t> radius_miles;
    std::optional<Price> price_min;
    std::optional<Price> price_max;
    std::optional<std::uint16_t> beds_min;
    std::optional<float> baths_min;
    std::optional<std::uint32_t> sqft_min;
    std::optional<std::uint32_t> sqft_max;
    std::optional<std::uint32_t> lot_sqft_min;
    std::optional<std::uint16_t> year_built_min;
    OptionalText property_type;
    std::optional<Price> hoa_max;
    OptionalText keywords;

    VESK_RECORD(Query, zip, city, state, radius_miles, price_min, price_max, beds_min, baths_min, sqft_min,
                sqft_max, lot_sqft_min, year_built_min, property_type, hoa_max, keywords)
};

// A listing as it was recorded. The previous values are the latest that differ, at the same source.
struct ResultRow {
    std::string key;
    Listing listing;
    std::optional<Price> prev_price;
    OptionalText prev_status;
    Seconds first_seen = 0;
    bool is_new = false;

    VESK_RECORD(ResultRow, key, listing, prev_price, prev_status, first_seen, is_new)
};

// The latest listing that one source reported for a home.
struct Snapshot {
    std::string source;
    Listing listing;
    Seconds seen_at = 0;
    std::optional<Price> prev_price;
    OptionalText prev_status;

    VESK_RECORD(Snapshot, source, listing, seen_at, prev_price, prev_status)
};

// One change in the price or status that a source reports.
struct Observation {
    std::string source;
    std::optional<Price> price;
    OptionalText status;
    Seconds seen_at = 0;

    VESK_RECORD(Observation, source, price, status, seen_at)
};

// Compiled once, in listing.cpp: with this many members they are slow to compile.
extern template void detail::write_record(std::string&, const Listing&);
extern template Result<> detail::read_record(const Json&, Listing&);

} // namespace vesk_core
