// The text that names one home across all sources and tables. Stored data relies on every detail of it,
// oddities included: changing a rule here would part homes from their research.
#pragma once

#include "support/text.hpp"

namespace vesk_core {

struct Listing;

// "addr:STREET|UNIT|ZIP", else "parcel:REGION:PARCEL", else none.
OptionalText home_key(const Listing& listing);

// The first five characters of a ZIP code, if they are digits.
OptionalText five_digit_zip(const OptionalText& zip);

// Upper-case ASCII words with the usual abbreviations.
std::string normalize_street(std::string_view text);
std::string normalize_unit(std::string_view text);

struct StreetAndUnit {
    std::string street;
    OptionalText unit;
};

// Cuts a normalised street at its last unit designator.
StreetAndUnit split_unit(std::string_view street);

} // namespace vesk_core
