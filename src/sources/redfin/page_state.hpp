// What a page of the site says. Its ordinary pages embed the replies of the site's own JSON services, and
// those are read in place of the markup.
#pragma once

#include "sources/page_loader.hpp"
#include "support/json.hpp"

namespace vesk_core::sources::redfin {

// Only the replies that Vesk reads; others can hold the visitor's cookies. Each is null when the page lacks
// it.
struct PageState {
    Json search;
    Json initial_info;
    Json above_the_fold;
    Json below_the_fold;
    Json main_house_info;
    // Whether the site says that it applied filters; none when it does not say.
    std::optional<bool> filtered;

    VESK_RECORD(PageState, search, initial_info, above_the_fold, below_the_fold, main_house_info, filtered)
};

// None for a page that embeds no state.
std::optional<PageState> read_state(std::string_view html);

// One reply of a service, with or without the "{}&&" before it; null for anything else.
Json read_reply(std::string_view text);
// The payload of a reply that reports success.
Result<const Json*> payload_of(const Json& reply);

// The error for a page that is not shaped as expected.
Failure unrecognised();

enum class Refusal { robot_check, rate_limit, blocked };

// Ask only about a page that could not be read: a good one can hold the same words.
std::optional<Refusal> refusal_in(const LoadedPage& page);

// The value that this chain of member names leads to, or null.
template <class... Names>
const Json& dig(const Json& json, std::string_view name, Names... deeper) {
    if constexpr (sizeof...(deeper) == 0)
        return member(json, name);
    else
        return dig(member(json, name), deeper...);
}

} // namespace vesk_core::sources::redfin
