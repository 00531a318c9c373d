/*
 * Combines two reports of one home, with this listing's own values coming first. Filling in facts
 * takes the photo and details as well, while price, status and the other facts of the sale stay
 * untouched.
 */
#include "model/listing.hpp"

#include "model/home_key.hpp"

namespace vesk_core {
namespace {

// Assigns the members one after another; a value already held stays, even a zero.
template <class... Members>
void fill_absent(Listing& listing, const Listing& other, Members... members) {
    ((listing.*members = listing.*members ? listing.*members : other.*members), ...);
}

} // namespace

template void detail::write_record(std::string&, const Listing&);
template Result<> detail::read_record(const Json&, Listing&);

std::string Listing::key(std::string_view source) const {
    auto key = home_key(*this);
    return key ? std::move(*key) : fmt::format("src:{}:{}", source, id);
}

void Listing::keep_details_from(const Listing& previous) {
    fill_absent(*this, previous, &Listing::photo_url);
    // Map insertion skips names already present, so this listing's details win.
    details.insert(previous.details.begin(), previous.details.end());
}

void Listing::fill_facts_from(const Listing& other) {
    keep_details_from(other);
    if (title.empty())
        title = other.title;
    fill_absent(*this, other, &Listing::city, &Listing::beds, &Listing::baths, &Listing::sqft,
                &Listing::lot_sqft, &Listing::year_built, &Listing::property_type, &Listing::hoa_monthly,
                &Listing::tax_annual, &Listing::latitude, &Listing::longitude, &Listing::distance_miles);
}

void Listing::keep_identity_of(const Listing& other) {
    id = other.id;
    // Equal keys, or none on either side, leave the newly read address as it is.
    if (home_key(*this) == home_key(other))
        return;
    // Absent values are copied too, so no part of the new identity mixes with the old.
    for (auto member :
         {&Listing::address, &Listing::unit, &Listing::zip, &Listing::state, &Listing::parcel_id})
        this->*member = other.*member;
}

} // namespace vesk_core
