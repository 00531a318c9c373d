/*
 * Asks each enabled source on a thread of its own and records what it finds. The workers send
 * their outcomes through a channel to the calling thread, which tells the listener in the order
 * they arrive. For a saved search, the answers that succeeded are then stored together, provided
 * its query is still the same.
 */
#include "sources/search.hpp"

#include "model/watch.hpp"
#include "support/channel.hpp"

namespace vesk_core::search {
namespace {

using sources::Configured;

Result<> search_and_record(Guarded<Db>& db, const Configured& entry, const Query& query,
                           SourceOutcome& outcome, const std::stop_token& stop) {
    auto reply = TRY(entry.in_time(entry.timed_out(), stop, [&](const std::stop_token& limit) {
        return entry.source->search(query, limit);
    }));
    // Set before the rows are stored, so the warnings reach the user even when storing fails.
    outcome.warnings = std::move(reply.warnings);
    outcome.rows = TRY(db.lock()->observe(entry.source->id(), std::move(reply.listings), unix_now()));
    return {};
}

SourceOutcome ask(Guarded<Db>& db, const Configured& entry, const Request& request,
                  const std::stop_token& stop) {
    auto start = std::chrono::steady_clock::now();
    SourceOutcome outcome{
        .search_id = request.id, .source_id = entry.source->id(), .source_name = entry.source->name()};
    if (auto result = search_and_record(db, entry, request.query, outcome, stop); !result)
        outcome.error = result.error();
    // The time covers recording the rows as well as asking the source.
    outcome.elapsed_ms =
        std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

// The source is listed even when it found nothing, which keeps an empty answer apart from a failed
// one.
void add_to(watch::Run& run, const SourceOutcome& outcome) {
    run.sources.push_back(outcome.source_id);
    for (const auto& row : outcome.rows)
        run.rows.push_back({outcome.source_id, row.key, row.listing.price, row.listing.status});
}

watch::Run ask_all(Guarded<Db>& db, const sources::SourceList& sources, const Request& request,
                   const Listener& listener, const std::stop_token& stop) {
    // Must be declared before the threads: they are joined when `threads` is destroyed, and until
    // then they may still use the channel.
    Channel<SourceOutcome> outcomes;
    std::vector<std::jthread> threads;
    for (const auto& entry : sources)
        if (entry.enabled)
            threads.emplace_back([&] { outcomes.send(ask(db, entry, request, stop)); });

    watch::Run answers;
    // `ask` turns a failure into an outcome too, so there is one to receive for each thread and
    // the loop ends.
    for (auto waiting = threads.size(); waiting > 0; --waiting) {
        auto outcome = *outcomes.receive();
        listener.on_source(outcome);
        if (!outcome.error)
            add_to(answers, outcome);
    }
    listener.on_done();
    return answers;
}

} // namespace

Result<> run(Guarded<Db>& db, const sources::SourceList& sources, const Request& request,
             const Listener& listener, const std::stop_token& stop) {
    // The query is noted before the search, to be compared afterwards. An error in reading it is
    // returned only once the listener has had its outcomes.
    auto watched = request.saved_id ? db.lock()->watched_query(*request.saved_id) : OptionalText();
    auto answers = ask_all(db, sources, request, listener, stop);
    if (!TRY(watched) || answers.sources.empty())
        return {};

    // These rows say nothing about a saved search that was changed or deleted in the meantime.
    auto store = db.lock();
    // The lock is held from this comparison through `record_watch`, so no other thread using `db`
    // can change the saved search in between.
    if (TRY(store->watched_query(*request.saved_id)) != *watched)
        return {};
    return store->record_watch(*request.saved_id, answers, unix_now());
}

} // namespace vesk_core::search
