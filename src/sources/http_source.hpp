// A listing source that is a web endpoint: the query goes to it as a JSON POST.
#pragma once

#include "sources/secrets.hpp"

namespace vesk_core::sources {

class HttpSource : public ListingSource {
public:
    explicit HttpSource(const SourceEntry& entry);

    Result<SearchReply> search(const Query& query, const std::stop_token& stop) override;

private:
    Result<SearchReply> post(const Query& query, const std::stop_token& stop) const;

    std::string url_;
    NamedValues headers_;
    Secrets secrets_;
};

} // namespace vesk_core::sources
