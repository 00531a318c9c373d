/*
 * Reads homes from their own pages and writes what it finds to the database. `add` takes one
 * pasted link, while `recheck` plans a job for each stored snapshot that can be read again and
 * works through the jobs in turn. Both go through `open`, which applies the source's time limit.
 * The database is locked only around its own calls, never while a page loads.
 */
#include "sources/links.hpp"

#include "model/merged_view.hpp"
#include "model/research.hpp"

namespace vesk_core::links {
namespace {

using sources::Configured;
using sources::SourceList;

constexpr std::string_view example_link =
    "https://www.redfin.com/MN/Lakeview/1207-Alder-Row-55001/home/12345678";
// Twelve hours in seconds, compared with a snapshot's `seen_at`.
constexpr Seconds stale_after = 12 * 60 * 60;
// A source that fails this often in a row is most likely refusing us, and is left in peace.
constexpr int most_failures = 2;

std::vector<std::string> enabled_names(const SourceList& sources) {
    std::vector<std::string> names;
    for (const auto& entry : sources)
        if (entry.enabled)
            names.push_back(entry.source->name());
    return names;
}

// One page to read again. It holds its own copy of the stored listing, so it outlives the database
// lock, but `entry` points into the source list, which must stay unchanged while jobs exist.
struct Job {
    std::string key;
    const Configured* entry;
    Listing stored;
};

struct Plan {
    std::vector<Job> jobs;
    std::uint64_t no_link = 0;
};

// Only the source that reported the snapshot will do, even if another could open the link. The URL
// is tested before it is dereferenced, and `read_again` relies on that test.
const Configured* reader_of(const SourceList& sources, const Snapshot& snapshot) {
    for (const auto& entry : sources)
        if (entry.enabled && entry.source->id() == snapshot.source && snapshot.listing.url &&
            entry.source->opens_link(*snapshot.listing.url))
            return &entry;
    return nullptr;
}

// A home with two readable snapshots gives two jobs, so progress counts pages and not homes.
Plan plan_for(const std::vector<Tracked>& homes, const SourceList& sources, Scope scope, Seconds now) {
    Plan plan;
    for (const auto& home : homes) {
        bool readable = false;
        for (const auto& snapshot : home.snapshots) {
            const auto* entry = reader_of(sources, snapshot);
            // Set before the age is looked at: a home seen an hour ago gets no job under
            // `Scope::stale`, yet does not count as having no link.
            readable = readable || entry;
            if (entry && (scope == Scope::all || now - snapshot.seen_at >= stale_after))
                plan.jobs.push_back({home.key, entry, snapshot.listing});
        }
        plan.no_link += readable ? 0 : 1;
    }
    return plan;
}

std::string title_of(const Job& job) {
    return research::title_of(research::merge_listings({&job.stored, 1}));
}

// The caller counts a skip as a failure too, so a source that reaches two stays skipped for the
// rest of the run.
Result<Listing> read_again(const Job& job, int failures, const std::stop_token& stop) {
    if (failures >= most_failures)
        return fail("skipped after {} failed", job.entry->source->name());
    auto listing = TRY(open(*job.entry, *job.stored.url, stop));
    listing.keep_identity_of(job.stored);
    listing.fill_facts_from(job.stored);
    return listing;
}

Result<> record(Db& db, const Job& job, const Listing& listing, Seconds now, Rechecked& result) {
    const auto& source = job.entry->source->id();
    const auto& stored = job.stored;
    TRY(db.observe_one(source, listing, now));
    ++result.checked;
    // A value missing from the new listing is no change, but one that appears where none was
    // stored is. The comparison is with the job's copy, as the database already holds the new
    // listing by now.
    if ((listing.status && listing.status != stored.status) ||
        (listing.price && listing.price != stored.price))
        result.changes.push_back(
            {job.key, title_of(job), source, stored.status, listing.status, stored.price, listing.price});
    return {};
}

} // namespace

const Configured* reader(const SourceList& sources, std::string_view url) {
    for (const auto& entry : sources)
        if (entry.enabled && entry.source->opens_link(url))
            return &entry;
    return nullptr;
}

Result<Listing> open(const Configured& entry, std::string_view url, const std::stop_token& stop) {
    return entry.in_time(entry.timed_out(), stop,
                         [&](const std::stop_token& limit) { return entry.source->open_link(url, limit); });
}

Result<Added> add(Guarded<Db>& db, const SourceList& sources, const NewLink& link, Seconds now,
                  const std::stop_token& stop) {
    auto url = trim(link.url);
    const auto* entry = reader(sources, url);
    if (!entry)
        return fail("None of your sources ({}) reads that link. Paste the address of a home's page, e.g. {}",
                    join(enabled_names(sources), ", "), example_link);
    auto listing = TRY(open(*entry, url, stop));

    // Taken only once the page is read, then held to the end, so that the steps below run under
    // one lock. `observe_one` must come first, since its row gives the key that the others need.
    auto store = db.lock();
    auto row = TRY(store->observe_one(entry->source->id(), std::move(listing), now));
    Id project = link.project ? *link.project : TRY(store->home_project(row.key, now));
    TRY(store->add_home(project, row.key, link.stage, now));
    // A home that was a member already takes the stage too.
    if (link.stage)
        TRY(store->set_stage_in(project, row.key, link.stage, now));
    return Added{entry->source->id(), std::move(row)};
}

Result<Rechecked> recheck(Guarded<Db>& db, const SourceList& sources, Scope scope, Seconds now,
                          const std::function<void(Progress)>& on_progress, const std::stop_token& stop) {
    auto plan = plan_for(TRY(db.lock()->tracked()), sources, scope, now);
    Rechecked result{.no_link = plan.no_link};
    Progress progress{.total = plan.jobs.size()};
    // Reported once before the first page, so that the total is known at once, and again after
    // every job, failed ones included.
    on_progress(progress);

    std::map<const Configured*, int> failures_in_a_row;
    for (const auto& job : plan.jobs) {
        // Stopping gives up the result, but listings recorded so far stay in the database.
        if (stop.stop_requested())
            return stopped();
        auto& failures = failures_in_a_row[job.entry];
        auto listing = read_again(job, failures, stop);
        // One success clears the count: fail, success, fail leaves it at 1, and the source is
        // still asked.
        failures = listing ? 0 : failures + 1;
        if (listing)
            TRY(record(*db.lock(), job, *listing, now, result));
        else
            result.errors.push_back(fmt::format("{}: {}", title_of(job), listing.error()));
        ++progress.done;
        on_progress(progress);
    }
    return result;
}

} // namespace vesk_core::links
