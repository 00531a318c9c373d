/*
 * Digs the site's JSON replies out of a page's script, and names the kind of refusal when a page
 * is one. read_state finds the assigned object, walks its cached entries and files each reply
 * under the PageState member that its path's ending selects. payload_of opens such a reply later,
 * when a reader needs it. refusal_in works apart from this, on the loaded page's status, host and
 * text.
 */
#include "sources/redfin/page_state.hpp"

#include "support/url.hpp"

namespace vesk_core::sources::redfin {
namespace {

constexpr std::string_view state_name = "__reactServerState.InitialContext";

// By how a service's path ends: the site has moved them between versions before.
constexpr std::pair<std::string_view, Json PageState::*> services[] = {
    {"/api/gis", &PageState::search},
    {"/details/initialInfo", &PageState::initial_info},
    {"/details/aboveTheFold", &PageState::above_the_fold},
    {"/details/belowTheFold", &PageState::below_the_fold},
    {"/details/mainHouseInfoPanelInfo", &PageState::main_house_info},
};

// The JSON object that the text starts with; empty when it does not end.
std::string_view leading_object(std::string_view text) {
    // The script goes on after the object, so its end has to be found first. Braces count only
    // outside strings, and a backslash inside a string skips the next character, so that an
    // escaped quote doesn't end it. In {"a":"}"}; the first closing brace is text, and the second
    // brings the depth to 0.
    int depth = 0;
    bool in_string = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '"')
            in_string = !in_string;
        else if (in_string)
            at += text[at] == '\\' ? 1 : 0;
        else if (text[at] == '{')
            ++depth;
        else if (text[at] == '}' && --depth == 0)
            return text.substr(0, at + 1);
    }
    return "";
}

// Other scripts mention the state too; only one assigns an object to it.
Json assigned_state(std::string_view html) {
    // A mention counts only when "=" and then "{" follow, so a comparison with "==" is passed
    // over. The first assignment decides: if its object can't be parsed, the result is null and
    // the search stops.
    for (auto at = html.find(state_name); at != html.npos; at = html.find(state_name, at + 1)) {
        auto rest = trim_start(html.substr(at + state_name.size()));
        auto value = rest.starts_with('=') ? trim_start(rest.substr(1)) : "";
        if (value.starts_with('{'))
            return parse_json(leading_object(value)).value_or(Json());
    }
    return {};
}

} // namespace

std::optional<PageState> read_state(std::string_view html) {
    auto context = assigned_state(html);
    // "ReactServerAgent.cache" is one member name with a dot in it, not two steps. Without an
    // assigned state nothing is found here, and the next test returns none.
    const auto& entries = dig(context, "ReactServerAgent.cache", "dataCache");
    if (!entries.is_object())
        return std::nullopt;

    PageState state;
    for (const auto& [address, entry] : entries.get_ref<const Json::object_t&>()) {
        auto path = split(address, '?').front();
        // The entry for the region is read for its address alone: its "f" parameter shows whether
        // filters were applied. Without such an entry the answer stays none, which is not the same
        // as false.
        if (path.ends_with("/api/region"))
            state.filtered = contains(address, "&f=") || contains(address, "?f=");
        // The first readable reply for a member wins. One that can't be read leaves the member
        // null, so a later entry with the same ending can still fill it.
        for (auto [ending, reply] : services)
            if (path.ends_with(ending) && (state.*reply).is_null())
                state.*reply = read_reply(text_of(dig(entry, "res", "text")));
    }
    return state;
}

Json read_reply(std::string_view text) {
    constexpr std::string_view guard = "{}&&";
    // Text that isn't JSON, and JSON without a numeric "resultCode", both end as null, which
    // payload_of reports as an unrecognised page.
    auto reply = parse_json(text.starts_with(guard) ? text.substr(guard.size()) : text).value_or(Json());
    return member(reply, "resultCode").is_number() ? std::move(reply) : Json();
}

// The pointer leads into the reply that was passed in, so that reply must outlive it.
Result<const Json*> payload_of(const Json& reply) {
    if (reply.is_null())
        return unrecognised();
    if (member(reply, "resultCode") != 0)
        return fail(
            "Redfin answered with an error: {} (code {}). Check what you entered, or try again later.",
            text_of(member(reply, "errorMessage")), to_json_text(member(reply, "resultCode")));
    return &member(reply, "payload");
}

Failure unrecognised() {
    return fail("Redfin sent a page that Vesk doesn't recognise; the site may have changed. Try again later, "
                "or look for an update of Vesk.");
}

std::optional<Refusal> refusal_in(const LoadedPage& page) {
    auto address = WebAddress::parse(page.url);
    // The order decides when several signs are present: a limit on the rate comes before a check,
    // and a 403 counts as blocked only when the page shows neither.
    if (page.status == 429 || (address && address->host.starts_with("ratelimited.")) ||
        contains(page.body, "Are You a Robot?"))
        return Refusal::rate_limit;
    // The firewall answers 202 for its script challenge and 405 for its picture puzzle.
    if (page.status == 202 || page.status == 405 || contains(page.body, "gokuProps") ||
        contains(page.body, "<title>Human Verification"))
        return Refusal::robot_check;
    if (page.status == 403)
        return Refusal::blocked;
    return std::nullopt;
}

} // namespace vesk_core::sources::redfin
