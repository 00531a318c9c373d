// Topics; what is posted in them is in posts.cpp.
#include "model/research.hpp"
#include "store/db.hpp"
#include "store/schema.hpp"
#include "store/typed_text.hpp"

namespace vesk_core {
namespace {

// Never fails: characters outside a-z, 0-9 and _ are dropped, and if none are left the kind is
// "general". "Floor-Plan 2" becomes "floorplan2". The cut to 30 comes after the filter, when each
// character is one byte.
std::string clean_kind(std::string_view text) {
    constexpr std::size_t longest = 30;
    auto kind = ascii_lower(text);
    std::erase_if(kind,
                  [](char c) { return !((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'); });
    return kind.empty() ? "general" : kind.substr(0, longest);
}

Result<std::string> clean_name(std::string_view text) {
    return check_length(collapse_spaces(text), "the topic's name", 60);
}

Failure name_taken(std::string_view name) {
    return fail("this home already has a topic called {}", in_quotes(name));
}

// Turns a broken constraint into a message that names the topic. The write has to be the
// connection's last statement, because the error code is read from the connection and not from the
// result.
template <class T>
Result<T> unless_taken(Sql& sql, std::string_view name, Result<T> written) {
    if (!written && sql.error_code() == SQLITE_CONSTRAINT)
        return name_taken(name);
    return written;
}

} // namespace

// The projects' set-up adds the index that keeps names unique.
Result<> threads::init(Sql& sql) {
    // A seen_at of 0 is what topics made by threads::special start with; create_thread sets it to
    // the time of creation.
    return sql.script(R"(
        CREATE TABLE IF NOT EXISTS threads (
            id INTEGER PRIMARY KEY,
            key TEXT NOT NULL,
            name TEXT NOT NULL,
            kind TEXT NOT NULL DEFAULT 'general',
            created_at INTEGER NOT NULL,
            updated_at INTEGER NOT NULL,
            seen_at INTEGER NOT NULL DEFAULT 0,
            project_id INTEGER
        );
    )");
}

// Looks among shared topics only. One of the right kind comes before one that merely has the name,
// so a renamed topic is still found: a "research" topic with id 9 called "Checks" wins over a
// "general" one with id 4 called "due diligence". Among equals the lowest id wins.
Result<Id> threads::special(Sql& sql, std::string_view key, std::string_view kind, Seconds at) {
    std::string_view name = kind == "research" ? "Due diligence" : "Notes";
    auto found =
        TRY(sql.find<Id>("SELECT id FROM threads WHERE key = ?1 AND project_id IS NULL "
                         "AND (kind = ?2 OR name = ?3 COLLATE NOCASE) ORDER BY kind = ?2 DESC, id LIMIT 1",
                         key, kind, name));
    if (found)
        return *found;
    return sql.insert(
        "INSERT INTO threads (key, name, kind, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)", key,
        name, kind, at);
}

Result<std::vector<Thread>> Db::threads(Text key) {
    return sql_.all<Thread>("SELECT * FROM threads WHERE key = ?1 ORDER BY created_at, id", key);
}

Result<Thread> Db::thread(Id id) {
    auto found = TRY(sql_.find<Thread>("SELECT * FROM threads WHERE id = ?1", id));
    if (!found)
        return fail("no topic {}", id);
    return *found;
}

// No topic is valid and passes through. An id that does not exist fails in thread(), and one of
// another home fails here, so callers can write the returned id beside the key.
Result<Db::OptionalId> Db::check_thread(Text key, OptionalId id) {
    if (id && TRY(thread(*id)).key != key)
        return fail("topic {} is about a different home", *id);
    return id;
}

Result<Thread> Db::create_thread(Text key, OptionalId project, Text name, Text kind, Seconds now) {
    auto cleaned = TRY(clean_name(name));
    // A key that stands for a project's own notes settles the project, whatever the caller passed.
    if (auto owner = projects::of_notes_key(key))
        project = owner;
    // The index would let a project's topic take the name of a shared one that is shown beside it.
    if (project &&
        TRY(sql_.one<bool>("SELECT EXISTS (SELECT 1 FROM threads WHERE key = ?1 AND project_id IS NULL "
                           "AND name = ?2 COLLATE NOCASE)",
                           key, cleaned)))
        return name_taken(cleaned);

    TRY(touch(key, now));
    auto inserted =
        sql_.insert("INSERT INTO threads (key, name, kind, created_at, updated_at, seen_at, project_id) "
                    "VALUES (?1, ?2, ?3, ?4, ?4, ?4, ?5)",
                    key, cleaned, clean_kind(kind), now, project);
    // A name that breaks the unique index comes back as "already has a topic", other failures as
    // they are. The row is read again to return what was stored.
    return thread(TRY(unless_taken(sql_, cleaned, inserted)));
}

// Marks the home as changed, but leaves the topic's own updated_at alone.
Result<Thread> Db::rename_thread(Id id, Text name, Seconds now) {
    auto key = TRY(thread(id)).key;
    auto cleaned = TRY(clean_name(name));
    TRY(unless_taken(sql_, cleaned, sql_.run("UPDATE threads SET name = ?2 WHERE id = ?1", id, cleaned)));
    TRY(touch(key, now));
    return thread(id);
}

Result<> Db::delete_thread(Id id, Seconds now) {
    auto transaction = TRY(sql_.begin());
    auto doomed = TRY(thread(id));
    // Counted inside the transaction that deletes. Any post at all blocks the deletion, and the
    // early return leaves without a commit.
    if (auto posts = TRY(sql_.one<std::int64_t>("SELECT COUNT(*) FROM notes WHERE thread_id = ?1", id)))
        return fail("{} has {} post{}; delete them first", doomed.name, posts, posts == 1 ? "" : "s");
    TRY(remove_thread(id));
    TRY(touch(doomed.key, now));
    return transaction.commit();
}

// What was raised in the topic stays with the home; naming a topic that is gone would hide it.
Result<> Db::remove_thread(Id id) {
    // Notes are not in the list, because delete_thread has already refused a topic that has any.
    // This method does not check that itself. The rows matter because keep_work_of drops those
    // whose topic it cannot find.
    for (Text table : {"runs", "files", "links", "findings", "questions"})
        TRY(sql_.run(fmt::format("UPDATE {} SET thread_id = NULL WHERE thread_id = ?1", table), id));
    return sql_.run("DELETE FROM threads WHERE id = ?1", id);
}

Result<Thread> Db::mark_thread_seen(Id id, Seconds now) {
    // The max keeps the mark from going back: seen at 200 and marked with 150, it stays 200. An
    // unknown id updates nothing and fails in the read that follows.
    TRY(sql_.run("UPDATE threads SET seen_at = max(seen_at, ?2) WHERE id = ?1", id, now));
    return thread(id);
}

// Finds or creates the home's shared research topic; the time is used only when it is created.
Result<Id> Db::research_thread(Text key, Seconds now) {
    return threads::special(sql_, key, "research", now);
}

} // namespace vesk_core
