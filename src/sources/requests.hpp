// What is asked of one source by its id, outside a search: a home's details, and its set-up.
#pragma once

#include "sources/listing_source.hpp"
#include "store/db.hpp"
#include "support/guarded.hpp"

namespace vesk_core::sources {

// The fuller listing, as it was recorded.
Result<Listing> fetch_details(Guarded<Db>& db, const SourceList& sources, std::string_view source_id,
                              const Listing& listing, const std::stop_token& stop);

// A source need not be enabled to be set up.
Result<Json> run_setup(const SourceList& sources, std::string_view source_id, const SetupRequest& request,
                       const SetupProgress& progress, const std::stop_token& stop);

} // namespace vesk_core::sources
