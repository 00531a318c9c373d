/*
 * Derives the key of a home from its listing, so that different spellings of one address come out
 * alike. home_key prefers street, unit and ZIP code, and falls back on the parcel number when the
 * street or the ZIP code is missing; without either there is no key. split_unit needs the output
 * of normalize_street, since designators are matched as separate words in capitals.
 */
#include "model/home_key.hpp"

#include "model/listing.hpp"

#include <glib.h>

#include <span>

namespace vesk_core {
namespace {

// Applied to every word of a street, wherever it stands. Changing an entry changes the keys of the
// addresses that contain the word.
constexpr std::pair<std::string_view, std::string_view> street_words[] = {
    {"NORTH", "N"},        {"SOUTH", "S"},      {"EAST", "E"},       {"WEST", "W"},     {"NORTHEAST", "NE"},
    {"NORTHWEST", "NW"},   {"SOUTHEAST", "SE"}, {"SOUTHWEST", "SW"}, {"STREET", "ST"},  {"AVENUE", "AVE"},
    {"AV", "AVE"},         {"ROAD", "RD"},      {"DRIVE", "DR"},     {"LANE", "LN"},    {"COURT", "CT"},
    {"BOULEVARD", "BLVD"}, {"PLACE", "PL"},     {"TERRACE", "TER"},  {"CIRCLE", "CIR"}, {"PARKWAY", "PKWY"},
    {"HIGHWAY", "HWY"},    {"TRAIL", "TRL"},    {"SQUARE", "SQ"},    {"POINT", "PT"},
};

bool is_designator(std::string_view word) {
    return is_one_of(word, word_list("#", "NO", "APT", "STE", "UNIT", "SUITE", "APARTMENT"));
}

std::string_view abbreviated(std::string_view word) {
    for (auto [long_form, short_form] : street_words)
        if (word == long_form)
            return short_form;
    return word;
}

// Punctuation is dropped, so "12-034.5a" in state "tx" without a ZIP code gives
// "parcel:TX:120345A". The ZIP code is preferred to the state as the region.
OptionalText parcel_key(const Listing& listing, const OptionalText& zip) {
    auto parcel = ascii_upper(listing.parcel_id.value_or(""));
    std::erase_if(parcel, [](char byte) { return !g_ascii_isalnum(byte); });
    auto region = zip ? zip : non_blank(listing.state);
    if (!region || parcel.empty())
        return std::nullopt;
    return fmt::format("parcel:{}:{}", ascii_upper(*region), parcel);
}

} // namespace

OptionalText home_key(const Listing& listing) {
    auto zip = five_digit_zip(listing.zip);
    auto [street, street_unit] = split_unit(normalize_street(listing.address.value_or("")));
    if (street.empty() || !zip)
        return parcel_key(listing, zip);
    auto unit = normalize_unit(listing.unit.value_or(""));
    // The listing's own unit wins over one in the address. "12 Oak Street, Apt 4b" with ZIP
    // "12345-6789" gives "addr:12 OAK ST|4B|12345".
    return fmt::format("addr:{}|{}|{}", street, unit.empty() ? street_unit.value_or("") : unit, *zip);
}

OptionalText five_digit_zip(const OptionalText& zip) {
    // Cuts off a ZIP+4 ending; "1234" is too short and "1234A" isn't all digits, so both give
    // none.
    auto digits = zip ? trim(*zip).substr(0, 5) : "";
    if (digits.size() < 5 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return std::string(digits);
}

std::string normalize_street(std::string_view text) {
    std::string plain;
    for (char byte : text) {
        // Set apart so that "#4" splits into the designator and "4"; any other byte that isn't an
        // ASCII letter or digit becomes a space.
        if (byte == '#')
            plain += " # ";
        else
            plain += g_ascii_isalnum(byte) ? g_ascii_toupper(byte) : ' ';
    }
    auto words = split_words(plain);
    std::ranges::transform(words, words.begin(), abbreviated);
    return join(words, " ");
}

// "Apt. 4-b" becomes "APT 4 B", loses APT and is joined to "4B", the same form that split_unit
// gives.
std::string normalize_unit(std::string_view text) {
    auto normal = normalize_street(text);
    auto words = split_words(normal);
    std::erase_if(words, is_designator);
    return join(words, "");
}

StreetAndUnit split_unit(std::string_view street) {
    auto words = split_words(street);
    // One past the last designator; the beginning when there is none.
    auto unit = std::find_if(words.rbegin(), words.rend(), is_designator).base();
    // No split if there is no designator (0), if it's the first word (1), which would leave no
    // street, or if nothing follows it.
    if (unit - words.begin() <= 1 || unit == words.end())
        return {join(words, " "), std::nullopt};
    return {join(std::span(words.begin(), unit - 1), " "), join(std::span(unit, words.end()), "")};
}

} // namespace vesk_core
