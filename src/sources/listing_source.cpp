/*
 * Supplies the answers of a source that can only search: it opens no links, and the other optional
 * operations fail with a message until a subclass overrides them.
 */
#include "sources/listing_source.hpp"

namespace vesk_core::sources {

bool ListingSource::opens_link(std::string_view) const {
    return false;
}

Result<Listing> ListingSource::open_link(std::string_view, const std::stop_token&) {
    return fail("this source can't read listing links");
}

Result<Listing> ListingSource::fetch_details(const Listing&, const std::stop_token&) {
    return fail("this source does not support fetching listing details");
}

Result<Json> ListingSource::setup(const SetupRequest&, const SetupProgress&, const std::stop_token&) {
    return fail("this source has no setup");
}

// Names the limit really applied, so a setting of 0 reads as 1s.
std::string Configured::timed_out() const {
    return fmt::format("{} timed out after {}s", source->name(), seconds_allowed());
}

} // namespace vesk_core::sources
