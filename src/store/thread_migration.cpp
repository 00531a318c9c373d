// Brings a file from before topics up to date, and files runs whose topic was deleted since.
#include "store/schema.hpp"

namespace vesk_core {
namespace {

// The user's posts go to "Notes"; everyone else's, and the runs, to "Due diligence".
Result<> file_loose_rows(Sql& sql) {
    auto groups = TRY(sql.all<std::tuple<std::string, std::string, Seconds, Seconds>>(R"(
        SELECT key, kind, min(at), max(at) FROM (
            SELECT key, CASE WHEN author = 'you' THEN 'notes' ELSE 'research' END AS kind, created_at AS at
            FROM notes WHERE thread_id IS NULL
            UNION ALL
            SELECT key, 'research', started_at FROM runs WHERE thread_id IS NULL
        ) GROUP BY key, kind)"));

    for (const auto& [key, kind, earliest, latest] : groups) {
        auto thread = TRY(threads::special(sql, key, kind, earliest));
        // What is filed here is not news to the user.
        TRY(sql.run(
            "UPDATE threads SET updated_at = max(updated_at, ?2), seen_at = max(seen_at, ?2) WHERE id = ?1",
            thread, latest));
        TRY(sql.run(
            "UPDATE notes SET thread_id = ?2 WHERE key = ?1 AND thread_id IS NULL AND (author = 'you') = ?3",
            key, thread, kind == "notes"));
        if (kind == "research")
            TRY(sql.run("UPDATE runs SET thread_id = ?2 WHERE key = ?1 AND thread_id IS NULL", key, thread));
    }
    return {};
}

// What was added while a run was going belongs to that run's topic. A run without an end had an hour.
Result<> file_by_run_time(Sql& sql, std::string_view table) {
    return sql.script(fmt::format(R"(
        UPDATE {0} SET thread_id = (
            SELECT r.thread_id FROM runs r WHERE r.key = {0}.key AND r.thread_id IS NOT NULL
            AND {0}.created_at BETWEEN r.started_at AND coalesce(r.finished_at, r.started_at + 3600)
            ORDER BY r.started_at DESC LIMIT 1)
        WHERE thread_id IS NULL)",
                                  table));
}

} // namespace

Result<> threads::migrate(Sql& sql) {
    TRY(add_column(sql, "notes", "thread_id", "INTEGER"));
    TRY(add_column(sql, "runs", "thread_id", "INTEGER"));
    bool files_are_unfiled = TRY(add_column(sql, "files", "thread_id", "INTEGER"));
    bool links_are_unfiled = TRY(add_column(sql, "links", "thread_id", "INTEGER"));
    TRY(add_column(sql, "findings", "thread_id", "INTEGER"));
    TRY(add_column(sql, "findings", "note_id", "INTEGER"));
    TRY(add_column(sql, "files", "note_id", "INTEGER"));
    TRY(add_column(sql, "research", "role", "TEXT"));
    TRY(questions::migrate(sql));

    TRY(file_loose_rows(sql));
    if (files_are_unfiled)
        TRY(file_by_run_time(sql, "files"));
    if (links_are_unfiled)
        TRY(file_by_run_time(sql, "links"));
    return {};
}

} // namespace vesk_core
