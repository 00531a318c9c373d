/*
 * Decides whether a listing fits a query, by two separate tests. `meets_limits` compares numbers
 * and the property type. `mentions_all` looks for the words that `keywords_of` drew from the
 * query, so one list of words can serve many listings.
 */
#include "sources/criteria.hpp"

namespace vesk_core::sources {
namespace {

template <class T>
bool at_least(const std::optional<T>& value, const std::optional<T>& least) {
    // An absent value counts as 0: unknown beds fail a minimum of 2 but pass a minimum of 0.
    return !least || value.value_or(0) >= *least;
}

template <class T>
bool at_most(const std::optional<T>& value, const std::optional<T>& most) {
    // Here the same 0 lets an unknown price pass a maximum of 500000.
    return !most || value.value_or(0) <= *most;
}

// The values alone: the names of the details are ours, not the seller's.
void append_texts(std::string& text, const SortedJson& value) {
    // Goes down through arrays and objects to the plain values. The line break before a value
    // keeps neighbours apart: "red" and "wood" don't make "redwood".
    if (value.is_structured())
        for (const auto& item : value)
            append_texts(text, item);
    else
        text.append("\n").append(text_of(value));
}

} // namespace

bool meets_limits(const Listing& listing, const Query& query) {
    // A blank type sets no limit. The query's type is lower-cased for the comparison, while the
    // listing's is compared as it stands.
    auto type = non_blank(query.property_type);
    return at_least(listing.price, query.price_min) && at_most(listing.price, query.price_max) &&
           at_least(listing.beds, query.beds_min) && at_least(listing.baths, query.baths_min) &&
           at_least(listing.sqft, query.sqft_min) && at_most(listing.sqft, query.sqft_max) &&
           at_least(listing.lot_sqft, query.lot_sqft_min) &&
           at_least(listing.year_built, query.year_built_min) &&
           at_most(listing.hoa_monthly, query.hoa_max) && (!type || listing.property_type == lower(*type));
}

std::vector<std::string> keywords_of(const Query& query) {
    // "Pool, garage" becomes "pool" and "garage".
    auto text = lower(replace_all(query.keywords.value_or(""), ",", " "));
    auto words = split_words(text);
    return {words.begin(), words.end()};
}

bool mentions_all(const Listing& listing, const std::vector<std::string>& keywords) {
    if (keywords.empty())
        return true;
    auto text = listing.title + '\n' + listing.address.value_or("");
    for (const auto& [name, value] : listing.details)
        append_texts(text, value);
    text = lower(text);
    // Matches parts of words, in whatever order: "pool" is found in "whirlpool".
    return std::ranges::all_of(keywords, [&](const auto& keyword) { return contains(text, keyword); });
}

} // namespace vesk_core::sources
