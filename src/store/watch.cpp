// The watch of saved searches: what a search found last, beside what the user last saw of it.
#include "store/db.hpp"
#include "store/schema.hpp"

namespace vesk_core {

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
    TRY(add_column(sql, "saved_searches", "last_run_at", "INTEGER"));
    TRY(add_column(sql, "saved_searches", "seen_at", "INTEGER"));
    return {};
}

Result<> Db::reset_watch(Id search) {
    TRY(sql_.run("DELETE FROM watch_rows WHERE search_id = ?1", search));
    TRY(sql_.run("DELETE FROM watch_gone WHERE search_id = ?1", search));
    return sql_.run("UPDATE saved_searches SET last_run_at = NULL, seen_at = NULL WHERE id = ?1", search);
}

Result<std::uint64_t> Db::watch_change_count(Id search) {
    // A home that is as it was has the same row on both sides.
    return sql_.one<std::uint64_t>(
        "SELECT COUNT(DISTINCT key) FROM (SELECT key FROM watch_rows WHERE search_id = ?1 "
        "GROUP BY source, key, price, status HAVING COUNT(*) = 1)",
        search);
}

} // namespace vesk_core
