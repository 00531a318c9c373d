// Brings a file from before projects up to date.
#include "store/schema.hpp"

namespace vesk_core {
namespace {

// Looking by name first lets the migration call this for every home and still end up with one
// project for each side. Capitals don't matter, as in the unique index on names.
Result<Id> default_project(Sql& sql, Side side, Seconds now) {
    auto name = projects::default_name(side);
    if (auto found = TRY(sql.find<Id>("SELECT id FROM projects WHERE name = ?1 COLLATE NOCASE", name)))
        return *found;
    return projects::insert(sql, name, side, now);
}

// The research topic, and what agents asked outside any topic, are about the house and stay shared.
Result<> move_work(Sql& sql, std::string_view key, Id project) {
    // Threads must move before questions, because the next statement finds a topic's questions by
    // the project its thread has just been given. Rows that already have a project are left alone.
    TRY(sql.run(
        "UPDATE threads SET project_id = ?2 WHERE key = ?1 AND project_id IS NULL AND kind != 'research'",
        key, project));
    return sql.run("UPDATE questions SET project_id = ?2 WHERE key = ?1 AND project_id IS NULL "
                   "AND (thread_id IN (SELECT id FROM threads WHERE project_id = ?2) "
                   "OR (thread_id IS NULL AND author = 'you'))",
                   key, project);
}

Result<bool> has_loose_searches(Sql& sql) {
    return sql.one<bool>("SELECT EXISTS (SELECT 1 FROM saved_searches WHERE project_id IS NULL)");
}

Result<> give_loose_searches_to(Sql& sql, Id project) {
    return sql.run("UPDATE saved_searches SET project_id = ?1 WHERE project_id IS NULL", project);
}

} // namespace

// The missing column is the sign of an old file. Once add_column has added it, later calls return
// here, so the homes are handed out only once.
Result<> projects::migrate(Sql& sql, Seconds now) {
    if (!TRY(add_column(sql, "saved_searches", "project_id", "INTEGER")))
        return {};

    auto homes = TRY(sql.all<std::tuple<std::string, OptionalText, OptionalText>>(
        fmt::format("SELECT key, stage, role FROM research WHERE {}", tracked_condition)));
    for (const auto& [key, stage, role] : homes) {
        // Any role but "selling", a missing one included, counts as buying.
        auto side = role == "selling" ? Side::selling : Side::buying;
        auto project = TRY(default_project(sql, side, now));
        TRY(sql.run(
            "INSERT OR IGNORE INTO project_homes (project_id, key, stage, role, added_at, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
            project, key, stage, role_of(side), now));
        TRY(move_work(sql, key, project));
    }
    // The buying project is made for searches only if there are some, so a file with nothing but
    // homes for sale doesn't gain an empty one.
    if (!TRY(has_loose_searches(sql)))
        return {};
    return give_loose_searches_to(sql, TRY(default_project(sql, Side::buying, now)));
}

// Unlike the migration, this can run again and again. Searches without a project go to the one
// updated last, the lower id winning a tie, and a project is created only if there is none.
Result<> projects::adopt_loose_searches(Sql& sql, Seconds now) {
    if (!TRY(has_loose_searches(sql)))
        return {};
    auto project = TRY(sql.find<Id>("SELECT id FROM projects ORDER BY updated_at DESC, id LIMIT 1"));
    if (!project)
        project = TRY(default_project(sql, Side::buying, now));
    return give_loose_searches_to(sql, *project);
}

} // namespace vesk_core
