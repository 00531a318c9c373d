// Posts, and the ties between a post and what was raised with it.
#include "model/research.hpp"
#include "store/db.hpp"
#include "store/schema.hpp"

namespace vesk_core {
namespace {

// "Notes" and "Due diligence" come into being when they are needed, and go when they no longer are.
Result<bool> is_unused_special(Sql& sql, std::optional<Id> thread) {
    // Without a thread the answer is false, since no id equals NULL in SQL. delete_note counts on
    // that when it dereferences the thread.
    return sql.one<bool>(R"(
        SELECT EXISTS (SELECT 1 FROM threads WHERE id = ?1 AND kind IN ('notes', 'research')
                       AND NOT EXISTS (SELECT 1 FROM notes WHERE thread_id = ?1)
                       AND NOT EXISTS (SELECT 1 FROM runs WHERE thread_id = ?1)))",
                         thread);
}

} // namespace

Result<Note> Db::note(Id id) {
    auto found = TRY(sql_.find<Note>("SELECT * FROM notes WHERE id = ?1", id));
    if (!found)
        return fail("no post {}", id);
    return *found;
}

// Refuses a body of nothing but white space, then leaves the rest to the function below, which
// takes such a body.
Result<Note> Db::add_post(Text key, OptionalId thread, Text body, Text author, Seconds now) {
    if (trim(body).empty())
        return fail("the post is empty");
    return add_post_allowing_empty(key, thread, body, author, now);
}

Result<Note> Db::add_post_allowing_empty(Text key, OptionalId thread, Text body, Text author, Seconds now) {
    auto transaction = TRY(sql_.begin());
    // When check_thread gives false, the post goes to the home's notes topic, so the thread is set
    // from here on.
    if (!TRY(check_thread(key, thread)))
        thread = TRY(threads::special(sql_, key, "notes", now));
    TRY(touch(key, now));
    // Body and author are stored trimmed, and a blank author becomes the user.
    auto id = TRY(sql_.insert(
        "INSERT INTO notes (key, body, author, created_at, thread_id) VALUES (?1, ?2, ?3, ?4, ?5)", key,
        trim(body), trim(author).empty() ? the_user : trim(author), now, thread));
    // With max, a post with an earlier time can't move the topic's time back.
    TRY(sql_.run("UPDATE threads SET updated_at = max(updated_at, ?2) WHERE id = ?1", thread, now));
    TRY(transaction.commit());
    return note(id);
}

Result<Research> Db::delete_note(Id id, Seconds now) {
    auto transaction = TRY(sql_.begin());
    // The key and the thread must be read before the row that holds them is deleted.
    auto key = TRY(owner("notes", id));
    auto thread = TRY(note(id)).thread_id;
    TRY(sql_.run("DELETE FROM notes WHERE id = ?1", id));
    // The next post may get the same id.
    for (Text table : {"files", "questions", "findings", "runs"})
        TRY(sql_.run(fmt::format("UPDATE {} SET note_id = NULL WHERE note_id = ?1", table), id));
    // This has to follow the DELETE, or the post itself would still count as a use of the topic. A
    // run in the topic also keeps it.
    if (TRY(is_unused_special(sql_, thread)))
        TRY(remove_thread(*thread));
    TRY(touch(key, now));
    TRY(transaction.commit());
    return research(key);
}

// Ties what an author raised in a topic while writing to the post that came of it. Work from
// before the given time stays out, and so does work that already has a post, so an earlier credit
// isn't overwritten.
Result<> Db::credit_to_post(Text key, Id thread, Text author, Seconds since, Id note) {
    constexpr Text uncredited = "key = ?1 AND thread_id = ?2 AND created_at >= ?3 AND note_id IS NULL";
    // Files have no author.
    TRY(sql_.run(fmt::format("UPDATE files SET note_id = ?4 WHERE {}", uncredited), key, thread, since,
                 note));
    for (Text table : {"findings", "questions"})
        TRY(sql_.run(fmt::format("UPDATE {} SET note_id = ?4 WHERE {} AND author = ?5", table, uncredited),
                     key, thread, since, note, author));
    return {};
}

// What was raised again keeps the place where it was raised first.
Result<> Db::set_origin(Text table, Id id, const Origin& origin) {
    // Each column is filled only where it is NULL: thread 4 without a post, given thread 7 and
    // post 20, becomes thread 4 and post 20. The table's name becomes part of the SQL, so it must
    // come from code, not from input.
    return sql_.run(
        fmt::format("UPDATE {} SET thread_id = coalesce(thread_id, ?2), note_id = coalesce(note_id, ?3) "
                    "WHERE id = ?1",
                    table),
        id, origin.thread, origin.note);
}

} // namespace vesk_core
