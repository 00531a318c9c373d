// The listing source for Redfin. It reads the pages that a visitor would, and when the site wants to see a
// person it says so and leaves that to the user.
#pragma once

#include "sources/redfin/cache.hpp"
#include "sources/sources_file.hpp"
#include "support/guarded.hpp"

namespace vesk_core::sources::redfin {

class Source : public ListingSource {
public:
    Source(const SourceEntry& entry, const fs::path& folder, std::shared_ptr<PageLoader> loader);

    Result<SearchReply> search(const Query& query, const std::stop_token& stop) override;
    bool opens_link(std::string_view url) const override;
    // Never from the cache: this is how a recheck learns of a new price.
    Result<Listing> open_link(std::string_view url, const std::stop_token& stop) override;
    Result<Listing> fetch_details(const Listing& listing, const std::stop_token& stop) override;
    Result<Json> setup(const SetupRequest& request, const SetupProgress& progress,
                       const std::stop_token& stop) override;

private:
    enum class Age { recent, fresh };

    Result<Region> region_for(const Query& query, const std::stop_token& stop);
    Result<Region> look_up(const std::string& city, const std::string& state, const std::stop_token& stop);
    Result<Listing> read_home(std::string_view link, Age age, const std::stop_token& stop);
    // What `read` makes of the page. Only a page that it can read is cached.
    template <class Read>
    std::invoke_result_t<Read, PageState> read_page(const std::string& url, Age age,
                                                    const std::stop_token& stop, Read read);
    Result<LoadedPage> load(const std::string& url, const std::stop_token& stop);
    // Why a page could not be read, and what to do about it.
    Failure explain(const LoadedPage& page);
    Result<> run_action(std::string_view id, const SetupProgress& progress, const std::stop_token& stop);

    Site site_;
    Cache cache_;
    std::shared_ptr<PageLoader> loader_;
    // Where the site last asked for a person, until a page can be read again.
    Guarded<OptionalText> check_at_;
};

} // namespace vesk_core::sources::redfin
