// The records of research runs.
#include "model/research.hpp"
#include "store/db.hpp"
#include "store/schema.hpp"

namespace vesk_core {

Result<> runs::init(Sql& sql) {
    return sql.script(R"(
        CREATE TABLE IF NOT EXISTS runs (
            id INTEGER PRIMARY KEY,
            key TEXT NOT NULL,
            agent TEXT NOT NULL,
            kind TEXT NOT NULL,
            ask TEXT,
            question_id INTEGER,
            started_at INTEGER NOT NULL,
            finished_at INTEGER,
            outcome TEXT,
            error TEXT,
            note_id INTEGER,
            links_added INTEGER NOT NULL DEFAULT 0,
            files_added INTEGER NOT NULL DEFAULT 0,
            thread_id INTEGER
        );
        CREATE INDEX IF NOT EXISTS runs_key ON runs(key, started_at);
    )");
}

Result<std::vector<Run>> Db::runs(Text key) {
    return sql_.all<Run>("SELECT * FROM runs WHERE key = ?1 ORDER BY started_at, id", key);
}

Result<Id> Db::start_run(Text key, const RunStart& start, Seconds now) {
    TRY(check_thread(key, start.thread));
    return sql_.insert("INSERT INTO runs (key, agent, kind, ask, question_id, started_at, thread_id) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                       key, start.agent, start.kind, non_blank(start.ask), start.question, now, start.thread);
}

Result<> Db::finish_run(Id id, const RunEnd& end, Seconds now) {
    return sql_.run(
        "UPDATE runs SET finished_at = ?2, outcome = ?3, error = ?4, note_id = ?5, links_added = ?6, "
        "files_added = ?7 WHERE id = ?1",
        id, now, end.outcome, end.error, end.note_id, end.links_added, end.files_added);
}

// For the application's start alone: the tool server opens the same file in the middle of a run.
Result<> Db::close_interrupted_runs() {
    // Most starts find none, and need not wait for another process that is writing.
    if (!TRY(sql_.one<bool>("SELECT EXISTS (SELECT 1 FROM runs WHERE finished_at IS NULL)")))
        return {};
    return sql_.run(
        "UPDATE runs SET finished_at = started_at, outcome = 'interrupted' WHERE finished_at IS NULL");
}

} // namespace vesk_core
