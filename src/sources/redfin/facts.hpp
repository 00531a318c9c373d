// The site's values in Vesk's words. Search pages and homes' pages both go through these, so that a home
// reads the same, and gets the same key, whichever way it was found.
#pragma once

#include "model/listing.hpp"

#include <cmath>

namespace vesk_core::sources::redfin {

// Many facts come wrapped as {"value": ...}.
const Json& unwrapped(const Json& json);

// Of a string or a number; none when it is blank.
OptionalText text_in(const Json& json);

// Rounded for a whole type; none when it does not fit.
template <class T>
std::optional<T> number_in(const Json& json) {
    if (!unwrapped(json).is_number())
        return std::nullopt;
    double number = unwrapped(json).get<double>();
    if constexpr (std::integral<T>)
        number = std::round(number);
    bool fits = number >= std::numeric_limits<T>::lowest() && number <= std::numeric_limits<T>::max();
    return fits ? std::optional(static_cast<T>(number)) : std::nullopt;
}

// A description without its HTML entities.
OptionalText prose_in(const Json& json);

// "for_sale", "pending", "sold", "coming_soon" or "off_market". The text is the local listing service's own.
OptionalText status_of(const Json& search_status, std::string_view text);

OptionalText property_type_of(const Json& ui_property_type, const Json& property_type);

// City, state, ZIP, coordinates, rooms, sizes and year, which both kinds of page name alike.
void read_shared_facts(Listing& listing, const Json& home);

// Sets the address, the unit and the title. The line may or may not end in the unit, which reads like "#206"
// or "Unit B".
void set_street(Listing& listing, const OptionalText& line, const OptionalText& unit);

} // namespace vesk_core::sources::redfin
