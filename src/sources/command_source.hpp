// A listing source that is a program: one request on its standard input, one reply on its standard output.
#pragma once

#include "sources/secrets.hpp"
#include "support/process.hpp"

namespace vesk_core::sources {

class CommandSource : public ListingSource {
public:
    CommandSource(const SourceEntry& entry, fs::path folder);

    Result<SearchReply> search(const Query& query, const std::stop_token& stop) override;
    Result<Listing> fetch_details(const Listing& listing, const std::stop_token& stop) override;
    Result<Json> setup(const SetupRequest& request, const SetupProgress& progress,
                       const std::stop_token& stop) override;

private:
    Result<Command> command() const;
    // The program's output.
    Result<std::string> ask(const std::string& request, const std::stop_token& stop,
                            const SetupProgress& progress = nullptr) const;

    SourceEntry entry_;
    fs::path folder_;
    Secrets secrets_;
};

} // namespace vesk_core::sources
