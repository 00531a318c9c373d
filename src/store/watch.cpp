// The watch of saved searches: what a search found last, beside what the user last saw of it.
#include "model/watch.hpp"

#include "model/merged_view.hpp"
#include "store/db.hpp"
#include "store/schema.hpp"

namespace vesk_core {
namespace {

// Only the two times are filled in.
Result<watch::Changes> times_of(Sql& sql, Id search) {
    // Every caller that starts here fails for an id that has no row. In record_watch this comes
    // before the first write, so a run for a deleted search leaves no rows behind.
    auto times = TRY(
        sql.find<watch::Changes>("SELECT last_run_at, seen_at FROM saved_searches WHERE id = ?1", search));
    if (!times)
        return fail("no saved search with id {}", search);
    return *times;
}

// Groups one side, 'current' or 'baseline', by home. A home that two sources report becomes one
// entry with two rows, in the order of the sources.
Result<watch::Homes> homes_on(Sql& sql, Id search, std::string_view side) {
    auto rows = TRY(sql.all<watch::Row>("SELECT source, key, price, status FROM watch_rows WHERE search_id = "
                                        "?1 AND which = ?2 ORDER BY source",
                                        search, side));
    watch::Homes homes;
    // The move takes effect inside push_back, when row.key has already been used to find the
    // entry.
    for (auto& row : rows)
        homes[row.key].push_back(std::move(row));
    return homes;
}

// Every home that some source dropped, in the order of the keys. One that only the baseline still knows comes
// from a file that kept no times for them.
Result<std::vector<watch::GoneListing>> gone_from(Sql& sql, Id search) {
    // MIN and MAX pass over NULL. A home that one source dropped at 100 with price 300, and
    // another at 200 with price 280, comes out once with price 280, both sources and since 200.
    // The baseline half also brings in homes that are still on offer; watch_changes takes those
    // out.
    return sql.all<watch::GoneListing>(R"(
        SELECT key, MIN(price) AS price, json_group_array(source) AS sources, MAX(since) AS since FROM (
            SELECT key, source, price, since FROM watch_gone WHERE search_id = ?1
            UNION ALL
            SELECT key, source, price, NULL FROM watch_rows WHERE search_id = ?1 AND which = 'baseline'
                AND key NOT IN (SELECT key FROM watch_gone WHERE search_id = ?1)
            ORDER BY key, source
        ) GROUP BY key ORDER BY key)",
                                       search);
}

// The old rows must go first: the insert would otherwise collide with the primary key, and homes
// no longer in 'current' would stay in the baseline. Both callers run this inside a transaction,
// so no one sees the baseline half made.
Result<> set_baseline(Sql& sql, Id search) {
    TRY(sql.run("DELETE FROM watch_rows WHERE search_id = ?1 AND which = 'baseline'", search));
    return sql.run("INSERT INTO watch_rows (search_id, which, source, key, price, status) "
                   "SELECT search_id, 'baseline', source, key, price, status FROM watch_rows "
                   "WHERE search_id = ?1 AND which = 'current'",
                   search);
}

} // namespace

// The key of watch_rows allows a source one row per home on each side, so a home can stand in
// 'current' and 'baseline' at once. In watch_gone a time is required, so a NULL since in gone_from
// comes from its baseline half.
Result<> watch::init(Sql& sql) {
    TRY(sql.script(R"(
        CREATE TABLE IF NOT EXISTS watch_rows (
            search_id INTEGER NOT NULL,
            which TEXT NOT NULL CHECK (which IN ('current', 'baseline')),
            source TEXT NOT NULL,
            key TEXT NOT NULL,
            price INTEGER,
            status TEXT,
            PRIMARY KEY (search_id, which, source, key)
        );
        CREATE TABLE IF NOT EXISTS watch_gone (
            search_id INTEGER NOT NULL,
            key TEXT NOT NULL,
            source TEXT NOT NULL,
            price INTEGER,
            status TEXT,
            since INTEGER NOT NULL,
            PRIMARY KEY (search_id, key, source)
        );
    )"));
    // NULL here means that the search has not run since it was made or reset, which is how
    // record_watch knows a first run.
    TRY(add_column(sql, "saved_searches", "last_run_at", "INTEGER"));
    TRY(add_column(sql, "saved_searches", "seen_at", "INTEGER"));
    return {};
}

// With last_run_at cleared too, the next run counts as the first and its homes become the
// baseline, instead of all being shown as new.
Result<> Db::reset_watch(Id search) {
    TRY(sql_.run("DELETE FROM watch_rows WHERE search_id = ?1", search));
    TRY(sql_.run("DELETE FROM watch_gone WHERE search_id = ?1", search));
    return sql_.run("UPDATE saved_searches SET last_run_at = NULL, seen_at = NULL WHERE id = ?1", search);
}

// An unknown id gives none here, where times_of makes it an error.
Result<OptionalText> Db::watched_query(Id search) {
    return sql_.find<std::string>("SELECT query_json FROM saved_searches WHERE id = ?1", search);
}

// Replaces the current rows of the sources in run.sources alone. A source that is not listed keeps
// its old rows, so its silence makes no home look gone.
Result<> Db::record_watch(Id search, const watch::Run& run, Seconds now) {
    auto transaction = TRY(sql_.begin());
    // Must be read before the update below sets last_run_at.
    bool is_first_run = !TRY(times_of(sql_, search)).last_run_at;
    // Every row of a source that answered is taken for gone, and those that it reported again are taken back.
    for (const auto& source : run.sources) {
        // If the source had homes 1 and 2 and now reports 2 and 3, both old ones are put in
        // watch_gone, then 2 is taken out again below and 1 stays. A home that was gone before has
        // no current row, so its earlier time is kept.
        TRY(sql_.run("INSERT OR REPLACE INTO watch_gone (search_id, key, source, price, status, since) "
                     "SELECT search_id, key, source, price, status, ?3 FROM watch_rows "
                     "WHERE search_id = ?1 AND which = 'current' AND source = ?2",
                     search, source, now));
        TRY(sql_.run("DELETE FROM watch_rows WHERE search_id = ?1 AND which = 'current' AND source = ?2",
                     search, source));
    }
    for (const auto& row : run.rows) {
        TRY(sql_.run("INSERT OR REPLACE INTO watch_rows (search_id, which, source, key, price, status) "
                     "VALUES (?1, 'current', ?2, ?3, ?4, ?5)",
                     search, row.source, row.key, row.price, row.status));
        TRY(sql_.run("DELETE FROM watch_gone WHERE search_id = ?1 AND key = ?2 AND source = ?3", search,
                     row.key, row.source));
    }
    // A first run has nothing to be compared with, so it becomes its own baseline and shows no
    // changes.
    if (is_first_run)
        TRY(set_baseline(sql_, search));
    TRY(sql_.run("UPDATE saved_searches SET last_run_at = ?2 WHERE id = ?1", search, now));
    return transaction.commit();
}

Result<watch::Changes> Db::watch_changes(Id search) {
    auto reading = TRY(sql_.begin_reading());
    auto result = TRY(times_of(sql_, search));
    auto baseline = TRY(homes_on(sql_, search, "baseline"));
    auto current = TRY(homes_on(sql_, search, "current"));
    result.changes = watch::compare(baseline, current);

    result.gone = TRY(gone_from(sql_, search));
    // A home that one source dropped may still be reported by another, and is then not gone.
    std::erase_if(result.gone, [&](const auto& home) { return current.contains(home.key); });
    // A home that came and went after the last marking is not in the baseline; its time, later
    // than seen_at, is what makes it unseen.
    for (auto& home : result.gone) {
        auto reports = TRY(snapshots(home.key));
        home.title = research::title_or_key(reports, home.key);
        home.listing = research::merged(reports);
        // The baseline also tells when the home left in the very second of the marking.
        home.unseen = baseline.contains(home.key) || home.since > result.seen_at;
    }
    // The latest come first, and homes with the same time keep the key order of gone_from.
    std::ranges::stable_sort(result.gone, std::greater(), &watch::GoneListing::since);
    return result;
}

// Leaves watch_gone alone: homes that left before the marking stay listed, but no longer as
// unseen.
Result<> Db::mark_watch_seen(Id search, Seconds now) {
    auto transaction = TRY(sql_.begin());
    TRY(set_baseline(sql_, search));
    TRY(sql_.run("UPDATE saved_searches SET seen_at = ?2 WHERE id = ?1", search, now));
    return transaction.commit();
}

Result<std::uint64_t> Db::watch_change_count(Id search) {
    auto baseline = TRY(homes_on(sql_, search, "baseline"));
    auto current = TRY(homes_on(sql_, search, "current"));
    // With homes 1 and 2 in the baseline and 2 and 3 in 'current', this counts 1. A home stays
    // uncounted while any source still has it.
    auto gone =
        std::ranges::count_if(baseline, [&](const auto& home) { return !current.contains(home.first); });
    return watch::compare(baseline, current).size() + gone;
}

} // namespace vesk_core
