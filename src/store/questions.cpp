// Questions, which are answered, and to-dos, which are done.
#include "model/research.hpp"
#include "store/db.hpp"
#include "store/schema.hpp"
#include "store/typed_text.hpp"

namespace vesk_core {
namespace {

// Takes the name as a parameter so that init and migrate share one definition: migrate fills
// "questions_new" from it and then renames that table. The name goes into the SQL as it is, so it
// must be one of the program's own.
std::string table_named(std::string_view name) {
    return fmt::format(R"(
        CREATE TABLE IF NOT EXISTS {} (
            id INTEGER PRIMARY KEY,
            key TEXT NOT NULL,
            kind TEXT NOT NULL DEFAULT 'question',
            text TEXT NOT NULL,
            who TEXT,
            status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'answered', 'done', 'dropped')),
            answer TEXT,
            source TEXT,
            author TEXT NOT NULL,
            answered_by TEXT,
            created_at INTEGER NOT NULL,
            updated_at INTEGER NOT NULL,
            thread_id INTEGER,
            note_id INTEGER,
            project_id INTEGER
        );
    )",
                       name);
}

std::string_view label_of(std::string_view kind) {
    return kind == "todo" ? "to-do" : "question";
}

// Leaves "answered" out for questions: that status is reached through answer_question, which
// stores the answer along with it. A to-do has "done" instead.
std::vector<std::string_view> settable_statuses(const Question& item) {
    if (item.is_todo())
        return {"open", "done", "dropped"};
    return {"open", "dropped"};
}

} // namespace

Result<> questions::init(Sql& sql) {
    return sql.script(table_named("questions") +
                      "CREATE INDEX IF NOT EXISTS questions_key ON questions(key, created_at);");
}

// The table's own CREATE text, kept by SQLite, serves as the version marker. Once the CHECK in it
// names 'done', later calls return without touching the table.
Result<> questions::migrate(Sql& sql) {
    auto definition = TRY(
        sql.one<std::string>("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'questions'"));
    if (contains(definition, "'done'"))
        return {};
    // SQLite cannot change a CHECK in place, so the rows are copied to a new table. Ids are kept,
    // so a run's question_id still points at the same row. The kind is not copied, which makes
    // each old row a 'question' by the column's default.
    TRY(sql.script(table_named("questions_new") + R"(
        INSERT INTO questions_new (id, key, text, who, status, answer, source, author, answered_by, created_at, updated_at)
        SELECT id, key, text, who, status, answer, source, author, answered_by, created_at, updated_at FROM questions;
        DROP TABLE questions;
        ALTER TABLE questions_new RENAME TO questions;
    )"));
    // The index on (key, created_at) went away with the dropped table; init creates it again.
    return init(sql);
}

Result<std::vector<Question>> Db::questions(Text key) {
    return sql_.all<Question>("SELECT * FROM questions WHERE key = ?1 ORDER BY created_at, id", key);
}

Result<Question> Db::question(Id id) {
    auto found = TRY(sql_.find<Question>("SELECT * FROM questions WHERE id = ?1", id));
    if (!found)
        return fail("no question #{}", id);
    return *found;
}

// Shared by questions and to-dos. Adding an item that is already open returns the stored one, with
// its first who and author, and does not touch the home. Otherwise the home's touch and the new
// row are committed together.
Result<Question> Db::add_item(Text key, Text kind, Text text, const OptionalText& who, Text author,
                              Seconds now) {
    auto cleaned = TRY(check_length(trim(text), label_of(kind), 500));
    auto transaction = TRY(sql_.begin());
    // Only open items of the same kind count as repeats, so an answered or dropped question can be
    // asked again. Case is ignored: with "New roof?" open, "new ROOF?" gives the same id. SQLite's
    // built-in lower() folds ASCII letters only.
    auto id = TRY(sql_.find<Id>("SELECT id FROM questions WHERE key = ?1 AND kind = ?2 AND status = 'open' "
                                "AND lower(text) = lower(?3)",
                                key, kind, cleaned));
    if (!id) {
        TRY(touch(key, now));
        id = TRY(sql_.insert("INSERT INTO questions (key, kind, text, who, author, created_at, updated_at) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
                             key, kind, cleaned, non_blank(who), author, now));
    }
    TRY(transaction.commit());
    return question(*id);
}

Result<Question> Db::add_question(Text key, Text text, const OptionalText& who, Text author, Seconds now) {
    return add_item(key, "question", text, who, author, now);
}

Result<Question> Db::add_todo(Text key, Text text, const OptionalText& who, Text author, Seconds now) {
    return add_item(key, "todo", text, who, author, now);
}

// The earlier status is not checked beyond the kind: answering an answered question replaces its
// answer and source, and a dropped one becomes answered.
Result<Question> Db::answer_question(Id id, Text answer, const OptionalText& source, Text by, Seconds now) {
    auto cleaned = TRY(check_length(trim(answer), "answer", 4000));
    auto item = TRY(question(id));
    if (item.is_todo())
        return fail("#{} is a to-do: mark it done instead", id);
    TRY(sql_.run("UPDATE questions SET status = 'answered', answer = ?2, source = ?3, answered_by = ?4, "
                 "updated_at = ?5 WHERE id = ?1",
                 id, cleaned, non_blank(source), by, now));
    TRY(touch(item.key, now));
    return question(id);
}

// Changes the status and time alone. An answered question that is set back to open keeps its
// answer, source and answered_by in the row.
Result<Question> Db::set_question_status(Id id, Text status, Seconds now) {
    auto item = TRY(question(id));
    // Checked here, ahead of the table's CHECK, which would let a question be "done" and could not
    // say which statuses fit the kind.
    if (auto allowed = settable_statuses(item); !is_one_of(status, allowed))
        return fail("a {} can be set to {}, not {}", label_of(item.kind), join(allowed, ", "),
                    in_quotes(status));
    TRY(sql_.run("UPDATE questions SET status = ?2, updated_at = ?3 WHERE id = ?1", id, status, now));
    TRY(touch(item.key, now));
    return question(id);
}

Result<> Db::set_question_origin(Id id, const Origin& origin, OptionalId project) {
    // Must come before the update, which reads thread_id from the row. There a project_id already
    // set wins; otherwise a topic decides, even when its project is NULL. The project passed in
    // counts only without a topic: given 3, a question in a shared topic stays shared, one in no
    // topic gets 3.
    TRY(set_origin("questions", id, origin));
    // Raised in a topic, it is that topic's project's, or shared like the topic.
    return sql_.run(R"(
        UPDATE questions SET project_id = coalesce(project_id,
            CASE WHEN thread_id IS NOT NULL THEN (SELECT project_id FROM threads WHERE id = questions.thread_id)
                 ELSE ?2 END)
        WHERE id = ?1)",
                    id, project);
}

} // namespace vesk_core
