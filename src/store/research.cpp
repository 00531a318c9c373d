// Reading the research record of a home, whole or as one project sees it.
#include "model/research.hpp"

#include "store/db.hpp"
#include "store/schema.hpp"

namespace vesk_core {
namespace {

// A project sees its own topics and the shared ones. Findings are about the house, so it sees them all.
void keep_work_of(Id project, Research& record) {
    // A row without a project is shared, so it is never another project's.
    auto of_another_project = [&](const auto& row) { return row.project_id && row.project_id != project; };
    // Topics go first, because in_hidden_topic looks them up among those still in the record. Seen
    // from project 1, a topic of project 2 is erased here, and its notes, files, links and runs
    // then find no topic and follow it.
    std::erase_if(record.threads, of_another_project);
    std::erase_if(record.questions, of_another_project);

    // Rows that belong to no topic stay. A row whose topic no longer exists would be dropped like
    // one in a hidden topic.
    auto in_hidden_topic = [&](const auto& row) {
        return row.thread_id && !record.find_thread(row.thread_id);
    };
    std::erase_if(record.notes, in_hidden_topic);
    // Questions carry both a project and a topic, so they have to pass both tests.
    std::erase_if(record.questions, in_hidden_topic);
    std::erase_if(record.files, in_hidden_topic);
    std::erase_if(record.links, in_hidden_topic);
    std::erase_if(record.runs, in_hidden_topic);
}

// Which of a home's lists hold anything. Most hold nothing, and one look at all of them costs less than a
// query for each: a project's list reads every home's.
struct FilledLists {
    // Filled by position: this order, the SELECT's columns and the names bound from the row in
    // read_research_row must change together.
    bool tags, notes, links, files, threads, findings, questions, runs;
};

// The stage and role in the research row date from before projects; they count for a home that is in none.
// The same look tells which of the home's lists hold anything.
Result<FilledLists> read_research_row(Sql& sql, Research& record) {
    using Row = std::tuple<OptionalText, OptionalText, std::optional<Seconds>, bool, bool, bool, bool, bool,
                           bool, bool, bool>;
    // Joining from a one-row SELECT gives exactly one row even for a home without a research row;
    // r's columns are then NULL and the EXISTS flags still hold. The key is the primary key of
    // research, so the join cannot give two.
    auto row = TRY(sql.one<Row>(R"(
        SELECT r.stage, r.role, r.updated_at,
               EXISTS (SELECT 1 FROM tags WHERE key = ?1), EXISTS (SELECT 1 FROM notes WHERE key = ?1),
               EXISTS (SELECT 1 FROM links WHERE key = ?1), EXISTS (SELECT 1 FROM files WHERE key = ?1),
               EXISTS (SELECT 1 FROM threads WHERE key = ?1), EXISTS (SELECT 1 FROM findings WHERE key = ?1),
               EXISTS (SELECT 1 FROM questions WHERE key = ?1), EXISTS (SELECT 1 FROM runs WHERE key = ?1)
        FROM (SELECT 1) LEFT JOIN research r ON r.key = ?1)",
                                record.key));
    auto& [stage, role, updated_at, tags, notes, links, files, threads, findings, questions, runs] = row;
    // The column is NOT NULL, so a missing time means there is no research row, and the record
    // keeps its defaults.
    if (updated_at) {
        // Text that is empty or not recognised is no error: the stage becomes none and the role
        // buying.
        record.stage = stage && !stage->empty() ? stage_from_str(*stage).to_optional() : std::nullopt;
        record.role = role && !role->empty() ? role_from_str(*role).value_or(Role::buying) : Role::buying;
        record.updated_at = *updated_at;
    }
    return FilledLists{tags, notes, links, files, threads, findings, questions, runs};
}

} // namespace

// Names key, stage and role without a table, so it fits a query over research alone. A row there
// is not enough, since touch makes one on any change: a home whose only tag was removed keeps its
// row but is no longer tracked. Runs do not count, and keys starting with "project:" are left out.
const std::string_view tracked_condition = R"(
    key NOT LIKE 'project:%' AND (
        stage IS NOT NULL OR role IS NOT NULL
        OR key IN (SELECT key FROM project_homes) OR key IN (SELECT key FROM threads)
        OR key IN (SELECT key FROM notes) OR key IN (SELECT key FROM tags)
        OR key IN (SELECT key FROM links) OR key IN (SELECT key FROM files)
        OR key IN (SELECT key FROM questions) OR key IN (SELECT key FROM findings)))";

// Existing tables are left as they are; threads::migrate adds the newer columns to them. Two keys
// matter to other methods: touch relies on the primary key of research for its ON CONFLICT, and
// add_tag on that of tags to ignore a repeat.
Result<> research::init(Sql& sql) {
    return sql.script(R"(
        CREATE TABLE IF NOT EXISTS research (
            key TEXT PRIMARY KEY,
            stage TEXT,
            created_at INTEGER NOT NULL,
            updated_at INTEGER NOT NULL,
            role TEXT
        );
        CREATE TABLE IF NOT EXISTS notes (
            id INTEGER PRIMARY KEY,
            key TEXT NOT NULL,
            body TEXT NOT NULL,
            author TEXT NOT NULL,
            created_at INTEGER NOT NULL,
            thread_id INTEGER
        );
        CREATE INDEX IF NOT EXISTS notes_key ON notes(key, created_at);
        CREATE TABLE IF NOT EXISTS tags (
            key TEXT NOT NULL,
            tag TEXT NOT NULL,
            PRIMARY KEY (key, tag)
        );
        CREATE TABLE IF NOT EXISTS links (
            id INTEGER PRIMARY KEY,
            key TEXT NOT NULL,
            url TEXT NOT NULL,
            label TEXT,
            created_at INTEGER NOT NULL,
            thread_id INTEGER
        );
        CREATE INDEX IF NOT EXISTS links_key ON links(key, created_at);
        CREATE TABLE IF NOT EXISTS files (
            id INTEGER PRIMARY KEY,
            key TEXT NOT NULL,
            name TEXT NOT NULL,
            size INTEGER NOT NULL,
            created_at INTEGER NOT NULL,
            thread_id INTEGER,
            note_id INTEGER
        );
        CREATE INDEX IF NOT EXISTS files_key ON files(key, created_at);
    )");
}

Result<Research> Db::research(Text key) {
    return research_for(key, std::nullopt);
}

// The record takes up to a dozen queries. The read transaction, held until the return, lets them
// all see the same state while another process writes. read_research opens none itself, so its
// callers do.
Result<Research> Db::research_for(Text key, OptionalId project) {
    auto reading = TRY(sql_.begin_reading());
    return read_research(key, project);
}

Result<std::vector<Tracked>> Db::tracked() {
    auto reading = TRY(sql_.begin_reading());
    auto keys = TRY(sql_.all<std::string>(
        fmt::format("SELECT key FROM research WHERE {} ORDER BY updated_at DESC, key", tracked_condition)));
    return read_tracked(keys, std::nullopt);
}

// Sorts by the later of the membership's and the home's last change. The ifnull is needed because
// max() with several arguments is NULL if one of them is: a membership changed at 100 with no
// research row sorts as 100.
Result<std::vector<Tracked>> Db::project_homes(Id project) {
    auto reading = TRY(sql_.begin_reading());
    auto keys = TRY(sql_.all<std::string>(
        "SELECT h.key FROM project_homes h LEFT JOIN research r ON r.key = h.key WHERE h.project_id = ?1 "
        "ORDER BY max(h.updated_at, ifnull(r.updated_at, 0)) DESC, h.key",
        project));
    return read_tracked(keys, project);
}

Result<Research> Db::project_notes(Id project) {
    TRY(project_side(project));
    return research_for(projects::notes_key(project), project);
}

// Makes sure the home has a research row and moves its updated_at, which orders the tracked homes.
// An existing row keeps its created_at, stage and role.
Result<> Db::touch(Text key, Seconds now) {
    return sql_.run("INSERT INTO research (key, stage, created_at, updated_at) VALUES (?1, NULL, ?2, ?2) "
                    "ON CONFLICT(key) DO UPDATE SET updated_at = excluded.updated_at",
                    key, now);
}

// The table name goes into the SQL as it is, so callers pass fixed names. The message cuts the
// plural's last letter: "links" and 7 give "no link with id 7".
Result<std::string> Db::owner(Text table, Id id) {
    auto key = TRY(sql_.find<std::string>(fmt::format("SELECT key FROM {} WHERE id = ?1", table), id));
    if (!key)
        return fail("no {} with id {}", table.substr(0, table.size() - 1), id);
    return *key;
}

// Needs the caller's open read transaction, so that the flags read first still match the lists. A
// list whose flag is false stays empty without a query.
Result<Research> Db::read_research(Text key, OptionalId project) {
    Research record{.key = std::string(key)};
    auto filled = TRY(read_research_row(sql_, record));
    if (filled.tags)
        record.tags = TRY(sql_.all<std::string>("SELECT tag FROM tags WHERE key = ?1 ORDER BY tag", key));
    if (filled.notes)
        record.notes = TRY(sql_.all<Note>("SELECT * FROM notes WHERE key = ?1 ORDER BY created_at, id", key));
    if (filled.links)
        record.links = TRY(sql_.all<Link>("SELECT * FROM links WHERE key = ?1 ORDER BY created_at, id", key));
    if (filled.files)
        record.files =
            TRY(sql_.all<Attachment>("SELECT * FROM files WHERE key = ?1 ORDER BY created_at, id", key));
    // Memberships have no flag in FilledLists, so they are read for each home.
    record.projects = TRY(memberships(key));
    if (filled.threads)
        record.threads = TRY(threads(key));
    if (filled.findings)
        record.findings = TRY(findings(key));
    if (filled.questions)
        record.questions = TRY(questions(key));
    if (filled.runs)
        record.runs = TRY(runs(key));
    // Runs after all lists are loaded, since hiding a topic also hides what is in the others.
    if (project)
        keep_work_of(*project, record);

    // Without a project the first membership speaks for the home, in the order that memberships
    // returns.
    auto place = project ? std::ranges::find(record.projects, *project, &Membership::project_id)
                         : record.projects.begin();
    // A membership overrides the stage and role of the research row. Those remain only when no
    // project was asked for and the home is in none.
    if (place != record.projects.end()) {
        record.stage = place->stage;
        record.role = place->role;
    } else if (project) {
        // The home is not in the project asked for, so the old row's stage must not show as this
        // project's. The role follows the project's side, or buying if the side cannot be read.
        record.stage.reset();
        record.role = role_of(project_side(*project).value_or(Side::buying));
    }
    return record;
}

// Keeps the order of the keys, which the callers sorted. They also hold the read transaction that
// covers the whole list. One failed read fails the list.
Result<std::vector<Tracked>> Db::read_tracked(const std::vector<std::string>& keys, OptionalId project) {
    std::vector<Tracked> homes;
    homes.reserve(keys.size());
    for (const auto& key : keys) {
        auto& home = homes.emplace_back(Tracked{.key = key});
        home.snapshots = TRY(snapshots(key));
        home.first_seen = TRY(sql_.find<Seconds>("SELECT first_seen FROM listings WHERE key = ?1", key));
        home.research = TRY(read_research(key, project));
    }
    return homes;
}

} // namespace vesk_core
