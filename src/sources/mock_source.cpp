/*
 * Makes up homes from the query's place and returns those that meet the query. `town_for` turns
 * the place into a town with a seed text, and `make_home` rolls each home from that seed and its
 * number, so the same place gives the same homes without anything being stored. The order of the
 * dice rolls is part of the result: adding, removing or moving one changes the values rolled after
 * it.
 */
#include "sources/mock_source.hpp"

#include "model/home_key.hpp"
#include "model/wording.hpp"
#include "sources/criteria.hpp"

#include <cmath>
#include <numbers>
#include <random>

namespace vesk_core::sources {
namespace {

// Numbers 0 to 47 lie within the town's 3 miles and 48 to 79 beyond them.
constexpr unsigned homes_in_town = 48;
constexpr unsigned homes_around = 32; // found only with a radius
constexpr unsigned town_miles = 3;
constexpr unsigned region_miles = 25;
constexpr double miles_per_degree = 69;

constexpr auto streets = word_list("Alder Row", "Birch Ln", "Cedar Ct", "Dogwood Dr", "Elm St", "Fern Way",
                                   "Juniper Ave", "Larch Pl", "Maple Ter", "Willow Rd");
// Picked by the home's number, not by dice, so the mix is fixed: the 48 homes in town go round
// these twelve entries four times, which gives 20 houses and 4 lots.
constexpr auto types = word_list("house", "condo", "house", "townhouse", "house", "multi_family", "house",
                                 "condo", "house", "manufactured", "townhouse", "land");
// Repeats are weights: six entries in eight are for sale.
constexpr auto statuses = word_list("for_sale", "for_sale", "for_sale", "for_sale", "for_sale", "for_sale",
                                    "pending", "coming_soon");
constexpr auto indoors = word_list("a finished basement", "a new kitchen", "hardwood floors", "a fireplace");
constexpr auto outdoors = word_list("a two-car garage", "a fenced yard", "a pool", "a wide porch");
constexpr auto settings =
    word_list("by the lake", "near the park", "close to schools", "with a mountain view");

// The standard fixes this generator's numbers, but not those of its distributions.
class Dice {
public:
    explicit Dice(std::string_view text) {
        std::seed_seq seed(text.begin(), text.end());
        generator_.seed(seed);
    }

    // Both ends are included, so `between(0, 39)` is the remainder by 40. `least` must not exceed
    // `most`, or the unsigned subtraction wraps round.
    std::uint32_t between(std::uint32_t least, std::uint32_t most) {
        return least + static_cast<std::uint32_t>(generator_() % (most - least + 1));
    }

    template <class Words>
    std::string one_of(const Words& words) {
        return std::string(words[generator_() % words.size()]);
    }

private:
    std::mt19937 generator_;
};

struct Town {
    std::string city;
    std::string state;
    std::string zip;
    std::string seed;
    double latitude = 0;
    double longitude = 0;
    Price price_per_sqft = 0;
};

Town town_for(const Query& query) {
    auto zip = five_digit_zip(query.zip);
    Town town{.city = non_blank(query.city).value_or("Sampleton"),
              .state = upper(non_blank(query.state).value_or("CO"))};
    // With a ZIP code the city does not affect the homes, only the name they show. Without one,
    // case is evened out, so "denver" and "Denver" with "co" both seed "denver, CO".
    town.seed = zip ? *zip : lower(town.city) + ", " + town.state;
    Dice dice(town.seed);
    // No real ZIP code is this low.
    town.zip = zip.value_or(fmt::format("{:05}", dice.between(1, 499)));
    town.latitude = dice.between(3500, 4300) / 100.0;
    town.longitude = dice.between(8900, 11000) / -100.0;
    town.price_per_sqft = dice.between(170, 340);
    return town;
}

// Puts the home at the given distance in a random direction, treating the ground as flat.
void place(Listing& home, const Town& town, double miles, Dice& dice) {
    constexpr double radians = std::numbers::pi / 180;
    double bearing = dice.between(0, 359) * radians;
    double degrees = miles / miles_per_degree;
    home.distance_miles = static_cast<float>(miles);
    home.latitude = town.latitude + degrees * std::cos(bearing);
    // Degrees of longitude shrink with the cosine of the latitude. At 40 degrees north that is
    // about 0.77, so the same miles need about 1.3 times as many degrees.
    home.longitude = town.longitude + degrees * std::sin(bearing) / std::cos(town.latitude * radians);
}

void build_on(Listing& home, const Town& town, Dice& dice) {
    bool is_condo = home.property_type == "condo";
    auto beds = is_condo ? dice.between(1, 3) : dice.between(2, 5);
    home.beds = static_cast<std::uint16_t>(beds);
    // Rolled in half baths: 3 beds give 3 to 6 halves, or 1.5 to 3 baths. The lower bound of 2
    // keeps a one-bed condo from having half a bath.
    home.baths = static_cast<float>(dice.between(std::max(beds, 2u), beds + 3)) / 2;
    home.sqft = 450 * beds + 10 * dice.between(15, 90);
    home.year_built = static_cast<std::uint16_t>(dice.between(1920, 2023));
    // Rounded down to whole thousands: 1,750 square feet at 230 make 402,500, which becomes
    // 402,000.
    home.price = *home.sqft * (town.price_per_sqft + dice.between(0, 60)) / 1000 * 1000;
    if (is_condo || home.property_type == "townhouse")
        home.hoa_monthly = 5 * dice.between(25, 110);
    if (is_condo)
        home.unit = std::to_string(dice.between(101, 412));
    else
        home.lot_sqft = 100 * dice.between(25, 180);

    // Rolled in statements of their own, because the order in which a call's arguments are
    // evaluated is not fixed and could differ between compilers.
    auto inside = dice.one_of(indoors);
    auto outside = dice.one_of(outdoors);
    home.title = fmt::format("Sample {}-bed {} with {} and {}", beds, research::spaced(*home.property_type),
                             inside, outside);
}

Listing make_home(const Town& town, unsigned number) {
    // Each home has its own dice, so it comes out the same whichever other homes are made.
    Dice dice(fmt::format("{} {}", town.seed, number));
    Listing home{.id = fmt::format("sample-{}-{}", town.zip, number),
                 .city = town.city,
                 .state = town.state,
                 .zip = town.zip,
                 .property_type = std::string(types[number % types.size()]),
                 .broker = "Sample Realty"};
    // The word in the street's name also keeps a sample from ever sharing a real home's key.
    auto street = dice.one_of(streets);
    // Each number has its own band of 40, such as 100 to 139 for home 0 and 140 to 179 for home 1,
    // so no two homes in a town share a house number.
    home.address = fmt::format("{} Sample {}", 100 + 40 * number + dice.between(0, 39), street);
    home.status = dice.one_of(statuses);
    home.days_on_market = dice.between(0, 90);
    // In tenths of a mile: 0.1 to 3.0 in town, 3.1 to 25.0 around it. The gap keeps the outer
    // homes out of a search with the default radius.
    auto tenths = number < homes_in_town ? dice.between(1, 10 * town_miles)
                                         : dice.between(10 * town_miles + 1, 10 * region_miles);
    place(home, town, tenths / 10.0, dice);

    if (home.property_type == "land") {
        home.title = "Sample building lot";
        home.lot_sqft = 1000 * dice.between(8, 90);
        home.price = 1000 * dice.between(60, 240);
    } else {
        build_on(home, town, dice);
    }
    // Needs the price, which both branches above set.
    home.tax_annual = *home.price / 110;
    home.details["remarks"] =
        fmt::format("{}, {}. This home is made up, for trying Vesk.", home.title, dice.one_of(settings));
    return home;
}

} // namespace

Result<SearchReply> MockSource::search(const Query& query, const std::stop_token&) {
    auto town = town_for(query);
    auto keywords = keywords_of(query);
    // A missing radius compares as not greater than zero, so none and 0 both mean the town's 3
    // miles.
    auto radius = static_cast<float>(query.radius_miles > 0u ? *query.radius_miles : town_miles);
    SearchReply reply;
    for (unsigned number = 0; number < homes_in_town + homes_around; ++number) {
        auto home = make_home(town, number);
        if (home.distance_miles <= radius && meets_limits(home, query) && mentions_all(home, keywords))
            reply.listings.push_back(std::move(home));
    }
    return reply;
}

} // namespace vesk_core::sources
