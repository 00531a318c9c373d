#include "transfer/merge_records.hpp"

#include "store/schema.hpp"

namespace vesk_core::transfer {
namespace {

constexpr auto tables_with_key = word_list("research", "notes", "tags", "links", "files", "threads",
                                           "questions", "findings", "runs", "project_homes");

// Where the renumbering and then the merge find the plan: a table that the renumbering adds to the copy.
constexpr std::string_view planned_pairs = "SELECT their_id, our_id FROM theirs.project_pairs";

Result<> write_plan(Sql& sql, const ProjectPairs& pairs) {
    TRY(sql.script(R"(
        DROP TABLE IF EXISTS theirs.project_pairs;
        CREATE TABLE theirs.project_pairs (their_id INTEGER PRIMARY KEY, our_id INTEGER NOT NULL);)"));
    for (auto [theirs, ours] : pairs)
        TRY(sql.run("INSERT INTO theirs.project_pairs VALUES (?1, ?2)", theirs, ours));
    return {};
}

// A deleted project leaves topics and questions behind. Their ids become negative, and so never one of ours.
Result<> renumber_project_ids(Sql& sql) {
    // After earlier imports such a topic is there under both signs; the two become one as they are merged.
    TRY(sql.script("DROP INDEX IF EXISTS theirs.threads_name_in"));
    for (auto table : word_list("threads", "questions", "saved_searches"))
        TRY(sql.script(fmt::format(R"(
            UPDATE theirs.{} SET project_id =
                ifnull((SELECT our_id FROM ({}) WHERE their_id = project_id), -abs(project_id)))",
                                   table, planned_pairs)));
    // Negative first, so that their numbers and ours never meet in the primary key.
    return sql.script(fmt::format(R"(
        UPDATE theirs.project_homes SET project_id = -project_id WHERE project_id > 0;
        UPDATE theirs.project_homes SET project_id = our_id FROM ({}) WHERE their_id = -project_id;)",
                                  planned_pairs));
}

// The keys of the projects' own notes, likewise by way of negative numbers, in the tables that hold any:
// asking which do is one statement, where renumbering them all is twenty.
Result<> renumber_notes_keys(Sql& sql) {
    std::vector<std::string> holding;
    for (auto table : tables_with_key)
        holding.push_back(fmt::format(
            "SELECT '{0}' WHERE EXISTS (SELECT 1 FROM theirs.{0} WHERE key LIKE 'project:%')", table));
    for (const auto& table : TRY(sql.all<std::string>(join(holding, " UNION ALL "))))
        TRY(sql.script(fmt::format(R"(
            UPDATE theirs.{0} SET key = 'project:-' || substr(key, 9) WHERE key LIKE 'project:%';
            UPDATE theirs.{0} SET key = 'project:' || our_id FROM ({1}) WHERE key = 'project:-' || their_id;)",
                                   table, planned_pairs)));
    return {};
}

constexpr const char* listing_statements = R"(
    INSERT INTO main.listings (key, first_seen, last_seen)
    SELECT key, first_seen, last_seen FROM theirs.listings WHERE true
    ON CONFLICT (key) DO UPDATE SET
        first_seen = min(first_seen, excluded.first_seen), last_seen = max(last_seen, excluded.last_seen);

    INSERT INTO main.observations (key, source, price, status, seen_at)
    SELECT key, source, price, status, seen_at FROM theirs.observations t
    WHERE NOT EXISTS (SELECT 1 FROM main.observations m
                      WHERE m.key = t.key AND m.source = t.source AND m.seen_at = t.seen_at
                        AND m.price IS t.price AND m.status IS t.status)
    ORDER BY seen_at, rowid;

    INSERT INTO main.snapshots (key, source, listing_json, seen_at)
    SELECT key, source, listing_json, seen_at FROM theirs.snapshots WHERE true
    ON CONFLICT (key, source) DO UPDATE SET listing_json = excluded.listing_json, seen_at = excluded.seen_at
    WHERE excluded.seen_at > seen_at;
)";

// A stage or role that is set is never cleared.
constexpr const char* home_statements = R"(
    INSERT INTO main.research (key, stage, created_at, updated_at, role)
    SELECT key, stage, created_at, updated_at, role FROM theirs.research WHERE true
    ON CONFLICT (key) DO UPDATE SET
        stage = iif(excluded.updated_at > updated_at, ifnull(excluded.stage, stage), ifnull(stage, excluded.stage)),
        role = iif(excluded.updated_at > updated_at, ifnull(excluded.role, role), ifnull(role, excluded.role)),
        created_at = min(created_at, excluded.created_at), updated_at = max(updated_at, excluded.updated_at);

    INSERT OR IGNORE INTO main.tags (key, tag) SELECT key, tag FROM theirs.tags;

    INSERT INTO main.project_homes (project_id, key, stage, role, added_at, updated_at)
    SELECT project_id, key, stage, role, added_at, updated_at FROM theirs.project_homes WHERE true
    ON CONFLICT (project_id, key) DO UPDATE SET
        stage = iif(excluded.updated_at > updated_at, ifnull(excluded.stage, stage), ifnull(stage, excluded.stage)),
        role = iif(excluded.updated_at > updated_at, excluded.role, role),
        added_at = min(added_at, excluded.added_at), updated_at = max(updated_at, excluded.updated_at);

    INSERT INTO main.threads (key, name, kind, created_at, updated_at, seen_at, project_id)
    SELECT key, name, kind, created_at, updated_at, seen_at, project_id FROM theirs.threads WHERE true ORDER BY id
    ON CONFLICT (key, ifnull(project_id, 0), name COLLATE NOCASE) DO UPDATE SET
        created_at = min(created_at, excluded.created_at), updated_at = max(updated_at, excluded.updated_at),
        seen_at = max(seen_at, excluded.seen_at);
)";

Result<std::uint64_t> count_inserted(Sql& sql, const std::string& statement) {
    TRY(sql.script(statement));
    return sql.changes();
}

Result<> copy_saved_search(Sql& sql, Id theirs) {
    auto ours = TRY(sql.insert(R"(
        INSERT INTO main.saved_searches (name, query_json, created_at, last_run_at, seen_at, project_id)
        SELECT name, query_json, created_at, last_run_at, seen_at, project_id FROM theirs.saved_searches
        WHERE id = ?1)",
                               theirs));
    TRY(sql.run(R"(
        INSERT INTO main.watch_rows (search_id, which, source, key, price, status)
        SELECT ?2, which, source, key, price, status FROM theirs.watch_rows WHERE search_id = ?1)",
                theirs, ours));
    return sql.run(R"(
        INSERT INTO main.watch_gone (search_id, key, source, price, status, since)
        SELECT ?2, key, source, price, status, since FROM theirs.watch_gone WHERE search_id = ?1)",
                   theirs, ours);
}

} // namespace

Result<std::uint64_t> count_new_homes(Sql& sql) {
    return sql.one<std::uint64_t>(
        "SELECT COUNT(*) FROM theirs.research "
        "WHERE key NOT IN (SELECT key FROM main.research) AND key NOT LIKE 'project:%'");
}

Result<ProjectPairs> plan_projects(Sql& sql) {
    auto next = TRY(projects::next_id(sql));
    ProjectPairs pairs;
    for (auto [theirs, ours] : TRY(sql.all<std::pair<Id, std::optional<Id>>>(R"(
             SELECT t.id, m.id FROM theirs.projects t LEFT JOIN main.projects m ON m.name = t.name COLLATE NOCASE
             ORDER BY t.id)")))
        pairs.emplace_back(theirs, ours ? *ours : next++);
    return pairs;
}

Result<> renumber_projects(Sql& sql, const ProjectPairs& pairs) {
    auto transaction = TRY(sql.begin());
    TRY(write_plan(sql, pairs));
    TRY(renumber_project_ids(sql));
    TRY(renumber_notes_keys(sql));
    return transaction.commit();
}

Result<> merge_projects(Sql& sql, const ProjectPairs& pairs) {
    if (TRY(plan_projects(sql)) != pairs)
        return fail("projects were added or renamed during the import; import the file again");
    TRY(sql.script(fmt::format(R"(
        INSERT INTO main.projects (id, name, side, created_at, updated_at)
        SELECT p.our_id, t.name, t.side, t.created_at, t.updated_at
        FROM theirs.projects t JOIN ({}) p ON p.their_id = t.id
        WHERE NOT EXISTS (SELECT 1 FROM main.projects m WHERE m.name = t.name COLLATE NOCASE) ORDER BY t.id)",
                               planned_pairs)));
    return sql.script(R"(
        UPDATE main.projects AS m SET side = t.side, updated_at = t.updated_at
        FROM theirs.projects t WHERE m.name = t.name COLLATE NOCASE AND t.updated_at > m.updated_at)");
}

Result<> merge_homes(Sql& sql) {
    TRY(sql.script(listing_statements));
    return sql.script(home_statements);
}

Result<std::uint64_t> merge_notes(Sql& sql) {
    return count_inserted(sql, fmt::format(R"(
        INSERT INTO main.notes (key, body, author, created_at, thread_id)
        SELECT key, body, author, created_at, {} FROM theirs.notes t
        WHERE NOT EXISTS (SELECT 1 FROM main.notes m
                          WHERE m.key = t.key AND m.created_at = t.created_at AND m.body = t.body)
        ORDER BY id)",
                                           our_thread));
}

Result<std::uint64_t> merge_links(Sql& sql) {
    return count_inserted(sql, fmt::format(R"(
        INSERT INTO main.links (key, url, label, created_at, thread_id)
        SELECT key, url, label, created_at, {} FROM theirs.links t
        WHERE NOT EXISTS (SELECT 1 FROM main.links m WHERE m.key = t.key AND m.url = t.url)
        ORDER BY id)",
                                           our_thread));
}

Result<std::uint64_t> merge_questions(Sql& sql) {
    constexpr std::string_view same = "m.key = t.key AND m.created_at = t.created_at AND m.text = t.text";
    TRY(sql.script(fmt::format(R"(
        UPDATE main.questions AS m SET status = t.status, answer = t.answer, source = t.source,
                                       answered_by = t.answered_by, updated_at = t.updated_at
        FROM theirs.questions t WHERE {} AND t.updated_at > m.updated_at)",
                               same)));
    return count_inserted(sql, fmt::format(R"(
        INSERT INTO main.questions (key, kind, text, who, status, answer, source, author, answered_by,
                                    created_at, updated_at, project_id, thread_id, note_id)
        SELECT key, kind, text, who, status, answer, source, author, answered_by,
               created_at, updated_at, project_id, {}, {}
        FROM theirs.questions t WHERE NOT EXISTS (SELECT 1 FROM main.questions m WHERE {})
        ORDER BY id)",
                                           our_thread, our_note, same));
}

Result<> merge_runs(Sql& sql) {
    return sql.script(fmt::format(R"(
        INSERT INTO main.runs (key, agent, kind, ask, started_at, finished_at, outcome, error, links_added,
                               files_added, question_id, note_id, thread_id)
        SELECT key, agent, kind, ask, started_at, finished_at, outcome, error, links_added,
               files_added, {}, {}, {}
        FROM theirs.runs t
        WHERE NOT EXISTS (SELECT 1 FROM main.runs m
                          WHERE m.key = t.key AND m.agent = t.agent AND m.started_at = t.started_at)
        ORDER BY id)",
                                  our_question, our_note, our_thread));
}

Result<std::uint64_t> merge_saved_searches(Sql& sql) {
    auto missing = TRY(sql.all<Id>(R"(
        SELECT id FROM theirs.saved_searches t
        WHERE NOT EXISTS (SELECT 1 FROM main.saved_searches m
                          WHERE m.query_json = t.query_json AND ifnull(m.project_id, 0) = ifnull(t.project_id, 0))
        ORDER BY id)"));
    for (Id search : missing)
        TRY(copy_saved_search(sql, search));
    return missing.size();
}

} // namespace vesk_core::transfer
