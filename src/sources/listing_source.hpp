// Where homes come from. Every operation may be called from several threads at once, sets no time limit of
// its own, and returns promptly when its token fires.
#pragma once

#include "model/listing.hpp"
#include "support/tasks.hpp"

#include <memory>

namespace vesk_core::sources {

struct SearchReply {
    std::vector<Listing> listings;
    std::vector<std::string> warnings;
};

// Without `run` it only asks how things stand.
struct SetupRequest {
    std::string action = "setup";
    OptionalText input;
    OptionalText run; // the id of an action that the source offered

    VESK_RECORD(SetupRequest, action, input, run)
    static constexpr auto left_out_when_empty = word_list("input", "run");
};

using SetupProgress = std::function<void(std::string_view line)>;

class ListingSource {
public:
    ListingSource(std::string id, std::string name) : id_(std::move(id)), name_(std::move(name)) {}
    virtual ~ListingSource() = default;

    const std::string& id() const { return id_; }
    const std::string& name() const { return name_; }

    virtual Result<SearchReply> search(const Query& query, const std::stop_token& stop) = 0;
    virtual bool opens_link(std::string_view url) const;
    virtual Result<Listing> open_link(std::string_view url, const std::stop_token& stop);
    // A fuller listing of the same home.
    virtual Result<Listing> fetch_details(const Listing& listing, const std::stop_token& stop);
    // The set-up status, as docs/sources.md describes it.
    virtual Result<Json> setup(const SetupRequest& request, const SetupProgress& progress,
                               const std::stop_token& stop);

private:
    std::string id_;
    std::string name_;
};

enum class Backend { redfin, command, http, mock };

constexpr auto words(Backend) {
    return word_list("redfin", "command", "http", "mock");
}

// A source with its settings. Copies share the source.
struct Configured {
    std::shared_ptr<ListingSource> source;
    Backend backend = Backend::mock;
    std::uint64_t timeout_secs = 0;
    bool enabled = true;
    bool has_setup = false;

    std::uint64_t seconds_allowed() const { return std::max<std::uint64_t>(timeout_secs, 1); }
    std::string timed_out() const;

    // Calls `work(token)` under the source's time limit; `late` is the error when that runs out.
    template <class Work>
    auto in_time(std::string late, const std::stop_token& stop, Work&& work) const {
        return within(whole_seconds(seconds_allowed()), std::move(late), stop, work);
    }
};

// In the order of sources.json.
using SourceList = std::vector<Configured>;

} // namespace vesk_core::sources
