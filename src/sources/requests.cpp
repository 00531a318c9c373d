/*
 * Finds one source by its id and makes a single call on it under a time limit. Details are checked
 * against the listing asked about and then recorded; the answer of a set-up goes back as it is.
 */
#include "sources/requests.hpp"

namespace vesk_core::sources {
namespace {

constexpr std::chrono::minutes time_for_status{1};
constexpr std::chrono::minutes time_for_action{30};

// The member pointer picks the flag that the entry must have set. An entry with the right id but
// without the flag gives null, just as an unknown id does.
const Configured* find_with(const SourceList& sources, std::string_view id, bool Configured::*flag) {
    for (const auto& entry : sources)
        if (entry.source->id() == id && entry.*flag)
            return &entry;
    return nullptr;
}

} // namespace

Result<Listing> fetch_details(Guarded<Db>& db, const SourceList& sources, std::string_view source_id,
                              const Listing& listing, const std::stop_token& stop) {
    const auto* entry = find_with(sources, source_id, &Configured::enabled);
    if (!entry)
        return fail("source {} is not enabled", in_quotes(source_id));
    auto& source = *entry->source;
    auto late = fmt::format("{} timed out fetching details", source.name());
    auto fuller = TRY(entry->in_time(
        late, stop, [&](const std::stop_token& limit) { return source.fetch_details(listing, limit); }));
    // Checked before recording, or the details of another home would be stored as the answer for
    // this one.
    if (fuller.id != listing.id || fuller.key(source_id) != listing.key(source_id))
        return fail("{} returned details for a different listing", source.name());
    // The database is locked only now, so a slow source does not keep others waiting for it.
    return TRY(db.lock()->observe_one(source_id, std::move(fuller), unix_now())).listing;
}

Result<Json> run_setup(const SourceList& sources, std::string_view source_id, const SetupRequest& request,
                       const SetupProgress& progress, const std::stop_token& stop) {
    const auto* entry = find_with(sources, source_id, &Configured::has_setup);
    if (!entry)
        return fail("source {} has no setup", in_quotes(source_id));
    auto& source = *entry->source;
    // The entry's own `timeout_secs` plays no part in a set-up.
    auto time = request.run ? time_for_action : time_for_status;
    auto late = fmt::format("{} setup timed out after {} minutes", source.name(), time.count());
    return within(time, late, stop,
                  [&](const std::stop_token& limit) { return source.setup(request, progress, limit); });
}

} // namespace vesk_core::sources
