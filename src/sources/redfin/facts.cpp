/*
 * Translates the site's codes, words and JSON shapes into the fields of a `Listing`.
 * `read_shared_facts` copies the plain facts, while status, property type, prose and street each
 * have a function with rules of its own. Codes and words go through the tables at the top, and
 * what no table knows becomes an empty optional instead of a guess.
 */
#include "sources/redfin/facts.hpp"

#include <glib.h>

#include <charconv>

namespace vesk_core::sources::redfin {
namespace {

using Codes = std::initializer_list<std::pair<int, std::string_view>>;

const Codes search_statuses = {{1, "for_sale"},    {2, "pending"},     {4, "sold"},     {8, "coming_soon"},
                               {16, "off_market"}, {32, "off_market"}, {128, "pending"}};
// The two tables number the types differently: 3 is a townhouse here and a condo in the next, so a
// code must be looked up in its own table.
const Codes ui_property_types = {{1, "house"}, {2, "condo"}, {3, "townhouse"},    {4, "multi_family"},
                                 {5, "land"},  {6, "other"}, {7, "manufactured"}, {8, "condo"}};
const Codes property_types = {{2, "other"}, {3, "condo"}, {4, "multi_family"}, {5, "multi_family"},
                              {6, "house"}, {8, "land"},  {13, "townhouse"}};

// The first that the text holds decides: "Active Under Contract" is pending.
constexpr std::pair<std::string_view, std::string_view> status_words[] = {
    {"under contract", "pending"},
    {"contingent", "pending"},
    {"pending", "pending"},
    {"coming soon", "coming_soon"},
    {"sold", "sold"},
    {"closed", "sold"},
    {"off market", "off_market"},
    {"not for sale", "off_market"},
    {"inactive", "off_market"},
    {"active", "for_sale"},
    {"for sale", "for_sale"},
};

constexpr std::pair<std::string_view, std::string_view> entities[] = {
    {"amp", "&"},    {"lt", "<"},     {"gt", ">"},     {"quot", "\""},  {"apos", "'"},   {"nbsp", " "},
    {"lsquo", "‘"},  {"rsquo", "’"},  {"ldquo", "“"},  {"rdquo", "”"},  {"ndash", "–"},  {"mdash", "—"},
    {"hellip", "…"}, {"bull", "•"},   {"middot", "·"}, {"deg", "°"},    {"plusmn", "±"}, {"times", "×"},
    {"frac12", "½"}, {"frac14", "¼"}, {"frac34", "¾"}, {"eacute", "é"}, {"egrave", "è"}, {"ccedil", "ç"},
    {"ntilde", "ñ"}, {"reg", "®"},    {"trade", "™"},  {"copy", "©"},
};
// Counts the "&" and the ";" as well. "&#x10FFFF;", the highest code point, just fits.
constexpr std::size_t longest_entity = 10;

OptionalText word_for(const Json& code, Codes codes) {
    for (auto [number, word] : codes)
        if (code == number)
            return std::string(word);
    return std::nullopt;
}

// The name is what stands between "&" and ";".
OptionalText entity_text(std::string_view name) {
    for (auto [known, text] : entities)
        if (name == known)
            return std::string(text);
    if (!name.starts_with('#'))
        return std::nullopt;
    bool is_hex = name.starts_with("#x") || name.starts_with("#X");
    gunichar code = 0;
    auto read = std::from_chars(name.begin() + (is_hex ? 2 : 1), name.end(), code, is_hex ? 16 : 10);
    // Zero also stands for failure here: with no digits, or a number too large for the type,
    // `from_chars` leaves `code` at 0. The pointer test catches trailing characters, as in "#12x".
    if (read.ptr != name.end() || code == 0 || !g_unichar_validate(code))
        return std::nullopt;
    // `g_unichar_to_utf8` writes up to six bytes and no terminating null, so the string is built
    // from the length it returns.
    char bytes[6];
    return std::string(bytes, g_unichar_to_utf8(code, bytes));
}

} // namespace

// A fact may come bare, as 3, or wrapped, as {"value": 3}.
const Json& unwrapped(const Json& json) {
    return json.is_object() ? member(json, "value") : json;
}

// A number is written out as text, so a ZIP code given as 55001 becomes "55001". Blank text counts
// as none.
OptionalText text_in(const Json& json) {
    const auto& value = unwrapped(json);
    return non_blank(value.is_number() ? to_json_text(value) : std::string(text_of(value)));
}

// Decodes entities in a single pass, so "&amp;lt;" becomes "&lt;" and not "<". An "&" that starts
// no known entity is copied as it stands.
OptionalText prose_in(const Json& json) {
    std::string prose;
    for (auto rest = text_of(json); !rest.empty();) {
        auto end = rest.starts_with('&') ? rest.substr(0, longest_entity).find(';') : rest.npos;
        auto text = end == rest.npos ? std::nullopt : entity_text(rest.substr(1, end - 1));
        prose += text ? *text : rest.substr(0, 1);
        // Skips the whole entity when it was decoded, otherwise one byte, so the loop always moves
        // on and multi-byte characters are copied intact.
        rest.remove_prefix(text ? end + 1 : 1);
    }
    return non_blank(prose);
}

OptionalText status_of(const Json& search_status, std::string_view text) {
    auto by_code = word_for(search_status, search_statuses);
    // Any code other than for sale settles it. Code 1 still lets the text be more exact: with
    // "Contingent" the result is pending.
    if (by_code && by_code != "for_sale")
        return by_code;
    // The table's order matters because this looks for parts of the text: "inactive" holds
    // "active", and "not for sale" holds "for sale", so the longer ones come first.
    for (auto [words, status] : status_words)
        if (contains(ascii_lower(text), words))
            return std::string(status);
    return by_code;
}

// The second code counts only when the first is missing from its table.
OptionalText property_type_of(const Json& ui_property_type, const Json& property_type) {
    auto type = word_for(ui_property_type, ui_property_types);
    return type ? type : word_for(property_type, property_types);
}

void read_shared_facts(Listing& listing, const Json& home) {
    listing.city = text_in(member(home, "city"));
    listing.state = text_in(member(home, "state"));
    listing.zip = text_in(member(home, home.contains("zip") ? "zip" : "postalCode"));
    listing.beds = number_in<std::uint16_t>(member(home, "beds"));
    listing.baths = number_in<float>(member(home, "baths"));
    listing.sqft = number_in<std::uint32_t>(member(home, "sqFt"));
    listing.lot_sqft = number_in<std::uint32_t>(member(home, "lotSize"));
    listing.year_built = number_in<std::uint16_t>(member(home, "yearBuilt"));

    const auto& wrapper = member(home, "latLong");
    // The coordinates may sit under "value" or directly in the wrapper. `unwrapped` alone would
    // look for "value" in any object and miss the direct form.
    const auto& position = wrapper.contains("value") ? unwrapped(wrapper) : wrapper;
    listing.latitude = number_in<double>(member(position, "latitude"));
    listing.longitude = number_in<double>(member(position, "longitude"));
    listing.details_available = true;
}

// Splits the unit off the street line, so that the address does not repeat it, and builds the
// title from both.
void set_street(Listing& listing, const OptionalText& line, const OptionalText& unit) {
    // Every undisclosed address of a ZIP code would otherwise be one home.
    if (!line || contains(ascii_lower(*line), "undisclosed")) {
        listing.title = "Undisclosed address";
        return;
    }
    listing.address = line;
    listing.unit = unit;
    // The last word of the unit without its "#": "Apt 4" gives "4". A unit that is present must
    // hold a word, since `back()` needs one.
    auto number = unit ? trim_any(split_words(*unit).back(), "#") : "";
    // Tries the unit as given, then two other spellings. With "12 Elm St #4" and "Apt 4" the
    // second matches: the address becomes "12 Elm St" and the unit "#4". The space in front keeps
    // unit "4" from cutting into "Highway 14".
    for (const auto& ending : {unit.value_or(""), fmt::format("#{}", number), fmt::format("Unit {}", number)})
        if (unit && line->ends_with(' ' + ending)) {
            listing.address = trim_end(std::string_view(*line).substr(0, line->size() - ending.size()));
            listing.unit = ending;
            break;
        }
    listing.title = listing.unit ? *listing.address + ' ' + *listing.unit : *listing.address;
}

} // namespace vesk_core::sources::redfin
