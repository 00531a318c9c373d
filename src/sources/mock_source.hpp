// The sample source: made-up homes for any place, always the same ones, so that Vesk can be tried offline.
#pragma once

#include "sources/listing_source.hpp"

namespace vesk_core::sources {

class MockSource : public ListingSource {
public:
    using ListingSource::ListingSource;

    Result<SearchReply> search(const Query& query, const std::stop_token& stop) override;
};

} // namespace vesk_core::sources
