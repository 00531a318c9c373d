// Saved searches. What they found from run to run is the watch's (watch.cpp).
#include "store/db.hpp"
#include "store/schema.hpp"

namespace vesk_core {

// The watch's set-up and the project migration add their own columns.
Result<> searches::init(Sql& sql) {
    return sql.script(R"(
        CREATE TABLE IF NOT EXISTS saved_searches (
            id INTEGER PRIMARY KEY,
            name TEXT NOT NULL,
            query_json TEXT NOT NULL,
            created_at INTEGER NOT NULL
        );
    )");
}

// The project is looked up first, so a failure there is returned before anything is written. The
// insert needs the project_id column, which init does not create.
Result<Id> Db::save_search(Text name, const Query& query, Id project, Seconds now) {
    TRY(project_side(project));
    return sql_.insert(
        "INSERT INTO saved_searches (name, query_json, created_at, project_id) VALUES (?1, ?2, ?3, ?4)", name,
        to_json_text(query), now, project);
}

Result<> Db::update_search(Id id, Text name, const Query& query) {
    // The new query and the reset of its watch are committed together, so old results never stand
    // beside a query that did not find them.
    auto transaction = TRY(sql_.begin());
    // Read before the update overwrites it, to tell a changed query from a mere rename, which
    // keeps the watch. A stored query that no longer parses counts as changed.
    auto stored = TRY(sql_.find<std::string>("SELECT query_json FROM saved_searches WHERE id = ?1", id));
    if (!stored)
        return fail("no saved search with id {}", id);
    TRY(sql_.run("UPDATE saved_searches SET name = ?2, query_json = ?3 WHERE id = ?1", id, name,
                 to_json_text(query)));
    // Results of another query cannot be compared with this one's.
    if (auto before = from_json_text<Query>(*stored); !before || *before != query)
        TRY(reset_watch(id));
    return transaction.commit();
}

Result<> Db::delete_search(Id id) {
    auto transaction = TRY(sql_.begin());
    // An id that matches nothing is no error: the DELETE just removes no row.
    TRY(sql_.run("DELETE FROM saved_searches WHERE id = ?1", id));
    TRY(reset_watch(id));
    return transaction.commit();
}

Result<std::vector<SavedSearch>> Db::saved_searches_in(OptionalId project) {
    // A project of NULL makes the condition true for each row, which lists the searches of all
    // projects. The query_json is put ahead of the other columns so that it can be read as plain
    // text first.
    auto rows =
        TRY(sql_.prepare("SELECT query_json, * FROM saved_searches WHERE ?1 IS NULL OR project_id = ?1 "
                         "ORDER BY name COLLATE NOCASE"));
    rows.bind(project);
    std::vector<SavedSearch> searches;
    while (TRY(rows.step())) {
        // A search whose stored query cannot be parsed is left out, and the rest are still listed.
        auto query = from_json_text<Query>(TRY(rows.row<std::string>()));
        if (!query)
            continue;
        auto search = TRY(rows.row<SavedSearch>());
        search.query = std::move(*query);
        search.changes = TRY(watch_change_count(search.id));
        searches.push_back(std::move(search));
    }
    return searches;
}

} // namespace vesk_core
