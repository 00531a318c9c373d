// Projects themselves; which homes they hold is in memberships.cpp.
#include "store/db.hpp"
#include "store/schema.hpp"
#include "store/typed_text.hpp"

namespace vesk_core {
namespace {

// Spaces are collapsed before the length is checked, so extra ones don't count towards the 80.
Result<std::string> clean_name(std::string_view name) {
    return check_length(collapse_spaces(name), "the project's name", 80);
}

// Turns a broken unique index into a message a user can act on. It asks the connection for its
// latest error, so it must be called straight after the write, with no other SQL in between. Other
// failures and successes pass through as they are.
template <class T>
Result<T> unless_taken(Sql& sql, std::string_view name, Result<T> written) {
    if (!written && sql.error_code() == SQLITE_CONSTRAINT)
        return fail("there's already a project called {}", in_quotes(name));
    return written;
}

// One project, or all of them.
Result<std::vector<Project>> read_projects(Db& db, std::optional<Id> id) {
    // A NULL id makes the condition true for every row, so one query serves both cases. An unknown
    // id gives an empty list, which Db::project turns into a failure.
    auto projects = TRY(db.sql().all<Project>(R"(
        SELECT p.*,
               (SELECT COUNT(*) FROM project_homes WHERE project_id = p.id) AS homes,
               (SELECT COUNT(*) FROM saved_searches WHERE project_id = p.id) AS searches
        FROM projects p WHERE ?1 IS NULL OR p.id = ?1 ORDER BY p.updated_at DESC, p.id)",
                                              id));
    // The changes of a project aren't stored with it; they are summed here over its saved
    // searches.
    for (auto& project : projects)
        for (const auto& search : TRY(db.saved_searches_in(project.id)))
            project.changes += search.changes;
    return projects;
}

Failure no_project(Id id) {
    return fail("no project {}", id);
}

// SQLite would hand out a deleted project's id again, and with it that project's topics and questions.
constexpr std::string_view next_project_id = R"(
    1 + max((SELECT ifnull(max(id), 0) FROM main.projects),
            (SELECT ifnull(max(project_id), 0) FROM main.threads),
            (SELECT ifnull(max(project_id), 0) FROM main.questions)))";

} // namespace

// The tables threads and questions must exist before this runs, since it adds columns and an index
// to them.
Result<> projects::init(Sql& sql) {
    TRY(sql.script(R"(
        CREATE TABLE IF NOT EXISTS projects (
            id INTEGER PRIMARY KEY,
            name TEXT NOT NULL,
            side TEXT NOT NULL DEFAULT 'buying',
            created_at INTEGER NOT NULL,
            updated_at INTEGER NOT NULL
        );
        CREATE UNIQUE INDEX IF NOT EXISTS projects_name ON projects(name COLLATE NOCASE);
        CREATE TABLE IF NOT EXISTS project_homes (
            project_id INTEGER NOT NULL,
            key TEXT NOT NULL,
            stage TEXT,
            role TEXT NOT NULL DEFAULT 'buying',
            added_at INTEGER NOT NULL,
            updated_at INTEGER NOT NULL,
            PRIMARY KEY (project_id, key)
        );
        CREATE INDEX IF NOT EXISTS project_homes_key ON project_homes(key);
    )"));
    TRY(add_column(sql, "threads", "project_id", "INTEGER"));
    TRY(add_column(sql, "questions", "project_id", "INTEGER"));
    // The index comes after the columns because it uses project_id. It lets a topic's name occur
    // once in each project of a home. A unique index treats NULLs as different from one another,
    // so ifnull turns them into 0; otherwise two shared topics could have the same name.
    return sql.script(R"(
        DROP INDEX IF EXISTS threads_name;
        CREATE UNIQUE INDEX IF NOT EXISTS threads_name_in
            ON threads(key, ifnull(project_id, 0), name COLLATE NOCASE);
    )");
}

// The id is worked out inside the INSERT itself. If the highest project is 3 but a thread still
// names project 5, the new one gets 6.
Result<Id> projects::insert(Sql& sql, std::string_view name, Side side, Seconds now) {
    return sql.insert(fmt::format("INSERT INTO projects (id, name, side, created_at, updated_at) "
                                  "SELECT {}, ?1, ?2, ?3, ?3",
                                  next_project_id),
                      name, side, now);
}

// Gives the id that insert would use now. It reserves nothing, so another insert may take it
// first.
Result<Id> projects::next_id(Sql& sql) {
    return sql.one<Id>(fmt::format("SELECT {}", next_project_id));
}

// The migration looks for its projects by these names, so with a new wording it would no longer
// find the ones made before.
std::string_view projects::default_name(Side side) {
    return side == Side::selling ? "Selling my home" : "Home search";
}

Result<std::vector<Project>> Db::projects() {
    return read_projects(*this, std::nullopt);
}

Result<Project> Db::project(Id id) {
    auto found = TRY(read_projects(*this, id));
    if (found.empty())
        return no_project(id);
    return found.front();
}

// Reads a single column and fails for an unknown project, so it also serves as a cheap test that
// the project exists.
Result<Side> Db::project_side(Id id) {
    auto side = TRY(sql_.find<Side>("SELECT side FROM projects WHERE id = ?1", id));
    if (!side)
        return no_project(id);
    return *side;
}

// The new project is read back by id, which fills in its counts.
Result<Project> Db::create_project(Text name, Side side, Seconds now) {
    auto cleaned = TRY(clean_name(name));
    return project(TRY(unless_taken(sql_, cleaned, projects::insert(sql_, cleaned, side, now))));
}

Result<Project> Db::update_project(Id id, Text name, Side side, Seconds now) {
    // An UPDATE that matches no row still succeeds, so an unknown id has to be caught first. A new
    // side leaves the roles of homes already in the project as they are.
    TRY(project_side(id));
    auto cleaned = TRY(clean_name(name));
    auto updated = sql_.run("UPDATE projects SET name = ?2, side = ?3, updated_at = ?4 WHERE id = ?1", id,
                            cleaned, side, now);
    TRY(unless_taken(sql_, cleaned, updated));
    return project(id);
}

// Deletes only a project without homes and saved searches. The check is in the same transaction as
// the deletions.
Result<> Db::delete_project(Id id) {
    auto transaction = TRY(sql_.begin());
    auto doomed = TRY(project(id));
    if (doomed.homes > 0 || doomed.searches > 0)
        return fail("{} still has {} home{} and {} saved search{}; remove them first", doomed.name,
                    doomed.homes, doomed.homes == 1 ? "" : "s", doomed.searches,
                    doomed.searches == 1 ? "" : "es");

    // A project's own notes are filed under a key of their own, as if it were a home, so
    // everything with that key goes too. The history must go first: it is found through the
    // findings, which the loop deletes.
    auto key = projects::notes_key(id);
    TRY(sql_.run("DELETE FROM finding_history WHERE finding_id IN (SELECT id FROM findings WHERE key = ?1)",
                 key));
    for (Text table :
         {"notes", "threads", "questions", "files", "links", "findings", "runs", "tags", "research"})
        TRY(sql_.run(fmt::format("DELETE FROM {} WHERE key = ?1", table), key));
    TRY(sql_.run("DELETE FROM projects WHERE id = ?1", id));
    return transaction.commit();
}

// An earlier time doesn't move the project back in the list, which is sorted by this column.
Result<> Db::touch_project(Id id, Seconds now) {
    return sql_.run("UPDATE projects SET updated_at = max(updated_at, ?2) WHERE id = ?1", id, now);
}

} // namespace vesk_core
