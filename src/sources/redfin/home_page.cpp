/*
 * Fills one listing from the replies that a home's page embeds. read_home_page first looks for the
 * site's own "not found" code, then passes the same listing through read_summary,
 * read_description, read_records and read_history. The order counts: read_records fills the parcel
 * and the monthly dues only where the earlier steps left them empty. Only the above-the-fold reply
 * has to report success; the others are searched by member name, and what they lack stays unset.
 */
#include "sources/redfin/home_page.hpp"

#include "model/wording.hpp"
#include "sources/redfin/facts.hpp"

namespace vesk_core::sources::redfin {
namespace {

constexpr double milliseconds_per_day = 86'400'000;

// These have fields of their own.
constexpr auto not_highlights = word_list("HOA Dues", "MLS#", "Built", "Lot Size", "Property Type");

constexpr std::pair<std::string_view, int> months_per_period[] = {
    {"mo", 1}, {"q", 3}, {"semi", 6}, {"y", 12}, {"ann", 12}};

// An empty list gives a reference to one static null, which outlives the call, so callers can keep
// the result by reference and go on asking it for members.
const Json& first_of(const Json& list) {
    static const Json null;
    return items_of(list).empty() ? null : list.front();
}

OptionalText unit_of(const Json& street) {
    auto number = text_in(member(street, "unitValue"));
    auto kind = text_in(member(street, "unitType")).value_or("#");
    // A number that brings its own "#" is returned as it is, so "#206" does not become "##206". A
    // missing number gives none here too, even when a kind is named.
    if (!number || number->starts_with('#'))
        return number;
    // Only "#" is joined without a space: "206" without a kind becomes "#206", while "Unit" and
    // "B" become "Unit B".
    return fmt::format("{}{}{}", kind, kind == "#" ? "" : " ", *number);
}

// The page of a home that is not for sale shows an old sale or an estimate in the same place.
std::optional<Price> price_of(const Json& price_info, const OptionalText& status) {
    auto label = text_of(member(price_info, "label"));
    // A "Sold" amount counts only when the home's status is "sold"; for a home on sale again it
    // would be the price of an earlier sale.
    if (status == "off_market" || contains(label, "Estimate") ||
        (contains(label, "Sold") && status != "sold"))
        return std::nullopt;
    return number_in<Price>(member(price_info, "amount"));
}

// "$1,250/mo" or "$900/year".
std::optional<Price> monthly_dues(std::string_view text) {
    // For "$1,250.50/mo" the amount is cut at the point to "$1,250", loses the sign and the comma,
    // and is divided by 1. "$900/year" matches "y" and gives 900 / 12 = 75. Text without exactly
    // one slash, or with a period not in the table, gives none.
    auto parts = split(text, '/');
    auto dollars = parse_integer(replace_all(trim_any(split(parts.front(), '.').front(), "$ "), ",", ""));
    for (auto [period, months] : months_per_period)
        if (dollars && parts.size() == 2 && trim(parts.back()).starts_with(period))
            return number_in<Price>(static_cast<double>(*dollars) / months);
    return std::nullopt;
}

void read_summary(Listing& listing, const Json& above_the_fold) {
    const auto& summary = member(above_the_fold, "addressSectionInfo");
    const auto& street = member(summary, "streetAddress");
    read_shared_facts(listing, summary);
    set_street(listing, text_in(member(street, "assembledAddress")), unit_of(street));
    // The status has to be set before the price, because price_of decides by it whether the amount
    // is a price at all.
    listing.status =
        status_of(member(summary, "searchStatus"), text_of(dig(summary, "status", "displayValue")));
    listing.price = price_of(member(summary, "priceInfo"), listing.status);
    listing.property_type = property_type_of(Json(), member(summary, "propertyType"));
    listing.parcel_id = text_in(member(summary, "apn"));
    // Floored before number_in, which would round: 129,600,000 ms is 1.5 days and must count as 1
    // full day, not 2. A negative time does not fit the unsigned type and leaves the field unset.
    if (auto listed_for = number_in<double>(member(summary, "timeOnRedfin")))
        listing.days_on_market = number_in<std::uint32_t>(std::floor(*listed_for / milliseconds_per_day));

    const auto& photo = first_of(dig(above_the_fold, "mediaBrowserInfo", "photos"));
    listing.photo_url = text_in(member(summary, "primaryPhotoUrl"));
    if (!listing.photo_url)
        listing.photo_url = text_in(dig(photo, "photoUrls", "fullScreenPhotoUrl"));
}

void read_description(Listing& listing, const Json& house) {
    listing.mls_id = text_in(member(house, "mlsId"));
    listing.broker = text_in(member(first_of(member(house, "listingAgents")), "brokerName"));
    if (auto remarks = prose_in(member(first_of(member(house, "marketingRemarks")), "marketingRemark")))
        listing.details["remarks"] = *remarks;

    for (const auto& amenity : items_of(member(house, "selectedAmenities"))) {
        auto header = text_in(member(amenity, "header"));
        auto content = prose_in(member(amenity, "content"));
        // Dues go to their own field and never to the highlights, even when monthly_dues can't
        // read them and the field stays empty.
        if (header == "HOA Dues" && content)
            listing.hoa_monthly = monthly_dues(*content);
        else if (header && content && !is_one_of(*header, not_highlights))
            listing.details["highlights"][*header] = *content;
    }
}

void read_records(Listing& listing, const Json& records) {
    listing.tax_annual = number_in<Price>(dig(records, "taxInfo", "taxesDue"));
    if (!listing.parcel_id)
        listing.parcel_id = text_in(dig(records, "basicInfo", "apn"));
    // A missing value compares as less than 0u, so missing and zero dues both fail the test. Dues
    // already read from the amenities win over these.
    if (auto dues = number_in<Price>(dig(records, "mortgageCalculatorInfo", "monthlyHoaDues"));
        dues > 0u && !listing.hoa_monthly)
        listing.hoa_monthly = dues;
}

// "2025-09-04 Sold $1,150,000". The site tells of one sale once for each record it has of it.
void read_history(Listing& listing, const Json& events) {
    std::vector<std::string> lines;
    for (const auto& event : items_of(events)) {
        // The site gives milliseconds, and the division makes seconds for research::date. An event
        // without a date or a description is skipped.
        auto time = member_as<std::int64_t>(event, "eventDate");
        auto what = text_in(member(event, "eventDescription"));
        if (!time || !what)
            continue;
        // Whatever follows "Sold" is cut off, so two records of one sale with the same day and
        // price give equal lines, and the second is dropped below. If their prices differ, both
        // lines stay.
        auto line =
            fmt::format("{} {}", research::date(*time / 1000), what->starts_with("Sold") ? "Sold" : *what);
        if (auto price = number_in<Price>(member(event, "price")))
            line += ' ' + research::dollars(*price);
        if (!is_one_of(line, lines))
            lines.push_back(std::move(line));
    }
    if (!lines.empty())
        listing.details["price_history"] = lines;
}

} // namespace

Result<Listing> read_home_page(const PageState& page, const std::string& url) {
    // Tested before the payload is opened, so that a home which doesn't exist gets this message
    // and not the one for an unrecognised page.
    if (dig(page.initial_info, "payload", "responseCode") == 404)
        return fail("Redfin has no home at that address. Check the link.");
    // The id is the last part of the address: ".../home/12345" gives "12345".
    Listing listing{.id = std::string(split(url, '/').back()), .url = url};
    read_summary(listing, *TRY(payload_of(page.above_the_fold)));
    // A reply can report success and still hold nothing known. With neither a street address nor a
    // ZIP the page counts as unreadable, instead of giving a blank listing.
    if (!listing.address && !listing.zip)
        return unrecognised();

    const auto& below_the_fold = member(page.below_the_fold, "payload");
    read_description(listing, dig(page.main_house_info, "payload", "mainHouseInfo"));
    read_records(listing, member(below_the_fold, "publicRecordsInfo"));
    read_history(listing, dig(below_the_fold, "propertyHistoryInfo", "events"));
    // Without an address the parcel would make the home's key, and a search, which shows none, another.
    if (!listing.address)
        listing.parcel_id.reset();
    return listing;
}

} // namespace vesk_core::sources::redfin
