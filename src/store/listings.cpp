// What sources reported: every home ever seen, each source's latest listing of it, and the changes in price
// and status.
#include "store/db.hpp"
#include "store/schema.hpp"

namespace vesk_core {
namespace {

using PriceAndStatus = std::pair<std::optional<Price>, OptionalText>;

// The latest values that the source reported and that differ from the listing's, however long ago.
Result<PriceAndStatus> last_different(Sql& sql, std::string_view key, std::string_view source,
                                      const Listing& listing) {
    // The two subqueries are independent, so price and status can come from different
    // observations. After prices of 500, 480 and 480, a listing at 480 gets 500. A comparison with
    // NULL is never true in SQL: observations without a price are passed over, and a listing
    // without one gets no earlier price. The same holds for status.
    return sql.one<PriceAndStatus>(R"(
        SELECT (SELECT price FROM observations WHERE key = ?1 AND source = ?2 AND price != ?3
                ORDER BY seen_at DESC, rowid DESC LIMIT 1),
               (SELECT status FROM observations WHERE key = ?1 AND source = ?2 AND status != ?4
                ORDER BY seen_at DESC, rowid DESC LIMIT 1))",
                                   key, source, listing.price, listing.status);
}

// Must run before the new snapshot is written, since that replaces the JSON read here. Stored JSON
// that can't be parsed is treated as if there were none.
Result<> keep_earlier_details(Sql& sql, std::string_view source, ResultRow& row) {
    auto stored = TRY(sql.find<std::string>(
        "SELECT listing_json FROM snapshots WHERE key = ?1 AND source = ?2", row.key, source));
    if (stored)
        if (auto previous = from_json_text<Listing>(*stored))
            row.listing.keep_details_from(*previous);
    return {};
}

// A price or status that the listing lacks is never a change.
Result<> record_change(Sql& sql, std::string_view source, ResultRow& row, Seconds now) {
    const auto& listing = row.listing;
    auto last =
        TRY(sql.find<PriceAndStatus>("SELECT price, status FROM observations WHERE key = ?1 AND source = ?2 "
                                     "ORDER BY seen_at DESC, rowid DESC LIMIT 1",
                                     row.key, source));
    // Without an earlier observation both are empty, so any price or status the listing has counts
    // as a change and starts the history.
    auto [price, status] = last.value_or(PriceAndStatus());
    // The row takes both values as the listing has them, even when only one changed. After 500 and
    // "active", a listing at 480 without a status is stored as 480 and NULL.
    if ((listing.price && listing.price != price) || (listing.status && listing.status != status))
        TRY(sql.run(
            "INSERT INTO observations (key, source, price, status, seen_at) VALUES (?1, ?2, ?3, ?4, ?5)",
            row.key, source, listing.price, listing.status, now));
    // The row just inserted can't be found here, because it holds the listing's own values and
    // only different ones are looked for.
    if (last)
        std::tie(row.prev_price, row.prev_status) = TRY(last_different(sql, row.key, source, listing));
    return {};
}

// The order matters: `first_seen` is read before the upsert, which would make every home look
// known, and earlier details are taken over before the snapshot is replaced. `is_new` goes by the
// key alone, so a home that another source reported under the same key isn't new.
Result<> record(Sql& sql, std::string_view source, ResultRow& row, Seconds now) {
    row.key = row.listing.key(source);
    auto first_seen = TRY(sql.find<Seconds>("SELECT first_seen FROM listings WHERE key = ?1", row.key));
    row.is_new = !first_seen;
    row.first_seen = first_seen.value_or(now);
    TRY(keep_earlier_details(sql, source, row));

    // On a conflict only `last_seen` moves; `first_seen` keeps the time of the first report.
    TRY(sql.run("INSERT INTO listings (key, first_seen, last_seen) VALUES (?1, ?2, ?2) "
                "ON CONFLICT(key) DO UPDATE SET last_seen = excluded.last_seen",
                row.key, now));
    TRY(sql.run("INSERT INTO snapshots (key, source, listing_json, seen_at) VALUES (?1, ?2, ?3, ?4) "
                "ON CONFLICT(key, source) DO UPDATE "
                "SET listing_json = excluded.listing_json, seen_at = excluded.seen_at",
                row.key, source, to_json_text(row.listing), now));
    return record_change(sql, source, row, now);
}

// The count is taken before the list is cut. With 11 matches the message says 11, shows eight keys
// and ends in " and 3 more".
Failure ambiguous(std::string_view text, std::vector<std::string> matches) {
    constexpr std::size_t shown = 8;
    auto count = matches.size();
    matches.resize(std::min(count, shown));
    return fail("{} matches {} listings: {}{}", in_quotes(text), count, join(matches, ", "),
                count > shown ? fmt::format(" and {} more", count - shown) : "");
}

} // namespace

// The upserts in `record` name `key` and `key, source` as their conflict targets, and SQLite
// accepts these only because of the primary keys here. Observations have no such key, since a
// source adds one with each change.
Result<> listings::init(Sql& sql) {
    return sql.script(R"(
        CREATE TABLE IF NOT EXISTS listings (
            key TEXT PRIMARY KEY,
            first_seen INTEGER NOT NULL,
            last_seen INTEGER NOT NULL
        );
        CREATE TABLE IF NOT EXISTS observations (
            key TEXT NOT NULL,
            source TEXT NOT NULL,
            price INTEGER,
            status TEXT,
            seen_at INTEGER NOT NULL
        );
        CREATE INDEX IF NOT EXISTS observations_key ON observations(key, source, seen_at);
        CREATE TABLE IF NOT EXISTS snapshots (
            key TEXT NOT NULL,
            source TEXT NOT NULL,
            listing_json TEXT NOT NULL,
            seen_at INTEGER NOT NULL,
            PRIMARY KEY (key, source)
        );
    )");
}

// The rows come back in the order of the listings. An error in one listing returns before the
// commit of the whole batch. If two listings share a key, the second finds what the first wrote
// and isn't new.
Result<std::vector<ResultRow>> Db::observe(Text source, std::vector<Listing> listings, Seconds now) {
    std::vector<ResultRow> rows(listings.size());
    auto transaction = TRY(sql_.begin());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        rows[index].listing = std::move(listings[index]);
        TRY(record(sql_, source, rows[index], now));
    }
    TRY(transaction.commit());
    return rows;
}

Result<ResultRow> Db::observe_one(Text source, Listing listing, Seconds now) {
    auto rows = TRY(observe(source, {std::move(listing)}, now));
    // `observe` gives one row for each listing, so there is always a front.
    return std::move(rows.front());
}

Result<std::vector<Snapshot>> Db::snapshots(Text key) {
    auto rows = TRY(sql_.all<std::tuple<std::string, std::string, Seconds>>(
        "SELECT source, listing_json, seen_at FROM snapshots WHERE key = ?1 ORDER BY seen_at DESC, source",
        key));
    std::vector<Snapshot> snapshots;
    for (auto& [source, json, seen_at] : rows) {
        auto listing = from_json_text<Listing>(json);
        if (!listing)
            continue;
        // These are the earlier, different values, not those of the snapshot itself. `source` is
        // still needed for this query, so it is moved only afterwards.
        auto [price, status] = TRY(last_different(sql_, key, source, *listing));
        snapshots.push_back({std::move(source), std::move(*listing), seen_at, price, std::move(status)});
    }
    return snapshots;
}

// Covers all sources together, oldest first.
Result<std::vector<Observation>> Db::history(Text key) {
    return sql_.all<Observation>("SELECT * FROM observations WHERE key = ?1 ORDER BY seen_at, rowid", key);
}

// Takes a whole key, or words that together fit just one key. Several matches are an error that
// lists them, so no home is picked by guess.
Result<std::string> Db::resolve_key(Text text) {
    text = trim(text);
    if (text.empty())
        return fail("no listing given");

    // A whole key is the usual case, and is found without reading every key.
    constexpr auto candidates =
        "SELECT key FROM listings UNION ALL SELECT key FROM research WHERE key NOT LIKE 'project:%'";
    // This comparison is exact; a whole key typed in another case goes on to the search by words.
    if (TRY(sql_.one<bool>(fmt::format("SELECT EXISTS (SELECT 1 FROM ({}) WHERE key = ?1)", candidates),
                           text)))
        return std::string(text);

    auto wanted = upper(text);
    auto words = split_words(wanted);
    // DISTINCT is needed because a key can be in both tables; counted twice, a single home would
    // be reported as ambiguous.
    auto matches =
        TRY(sql_.all<std::string>(fmt::format("SELECT DISTINCT key FROM ({}) ORDER BY key", candidates)));
    // Every word must occur somewhere in the key, in any order and whatever its case. Parts of
    // words count: "oak 12" also fits a key with "112 OAKLEY" in it.
    std::erase_if(matches, [&](const std::string& key) {
        return !std::ranges::all_of(words, [key = upper(key)](Text word) { return contains(key, word); });
    });
    if (matches.empty())
        return fail("no listing matches {}; run a search first or pass a full key", in_quotes(text));
    if (matches.size() > 1)
        return ambiguous(text, std::move(matches));
    return matches.front();
}

} // namespace vesk_core
