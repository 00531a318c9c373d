// The commands that keep a home's topics and posts; a project's notes are served the same way.
#include "app/commands/groups.hpp"
#include "app/commands/record_edit.hpp"
#include "store/incoming.hpp"

namespace vesk_app_lib {
namespace {

// The project is used twice: `add_to_record` joins the home to it, and the new thread is stored
// with it. A missing kind becomes "general".
Result<Research> create_thread(AppState& state, const std::string& key, const std::string& name,
                               const OptionalText& kind, OptionalId project) {
    return add_to_record(state, key, project, [&](Db& db) {
        return db.create_thread(key, project, name, kind.value_or("general"), unix_now());
    });
}

Result<Research> rename_thread(AppState& state, Id id, const std::string& name, OptionalId project) {
    return change_record(state, project, [&](Db& db) { return db.rename_thread(id, name, unix_now()); });
}

Result<Research> delete_thread(AppState& state, Id id, OptionalId project) {
    // The return type is spelled out because the early failures and the thread must come back as
    // one type.
    return change_record(state, project, [&](Db& db) -> Result<Thread> {
        // The thread is read before it is deleted, since `change_record` needs its home's key
        // afterwards and could no longer look it up.
        auto thread = TRY(db.thread(id));
        TRY(db.delete_thread(id, unix_now()));
        return thread;
    });
}

Result<Research> mark_thread_seen(AppState& state, Id id, OptionalId project) {
    return change_record(state, project, [&](Db& db) { return db.mark_thread_seen(id, unix_now()); });
}

// The files are copied in before the database is locked, as `add_files` does.
Result<Research> add_post(AppState& state, const std::string& key, OptionalId thread, const std::string& body,
                          const std::vector<fs::path>& paths, OptionalId project,
                          const std::stop_token& stop) {
    // This lock is let go at the end of the statement, so a long copy does not hold up other
    // commands. An unknown project fails here, before a file is copied. `add_stored_to_record`
    // checks again, as the project may be deleted during the copy.
    TRY(check_project(*state.db.lock(), key, project));
    auto files = TRY(files::Incoming::copy_all(state.paths, paths, stop));
    return add_stored_to_record(state, key, project, [&](Db& db, const auto& join) -> Result<> {
        // The files are moved into the store, so this lambda can run just once. Joining comes
        // after, so a post that fails does not make the home a member.
        TRY(db.add_post_with_files(state.paths, key, thread, body, std::move(files), the_user, unix_now()));
        return join();
    });
}

// A post without files. The empty stop token never fires, and with nothing to copy the command can
// run in order instead of as a task. Note that body and thread change places between the two
// signatures.
Result<Research> add_note(AppState& state, const std::string& key, const std::string& body, OptionalId thread,
                          OptionalId project) {
    return add_post(state, key, thread, body, {}, project, {});
}

Result<Research> delete_note(AppState& state, Id id, OptionalId project) {
    return change_record(state, project, [&](Db& db) { return db.delete_note(id, unix_now()); });
}

} // namespace

// Of these rows only `add_post` runs as a task, because it copies files of unknown size.
CommandRows topic_commands() {
    auto name = arg<std::string>("name");
    auto body = arg<std::string>("body");
    return {
        sync("create_thread", create_thread, key_arg, name, arg<OptionalText>("kind"), project_arg),
        sync("rename_thread", rename_thread, id_arg, name, project_arg),
        sync("delete_thread", delete_thread, id_arg, project_arg),
        sync("mark_thread_seen", mark_thread_seen, id_arg, project_arg),
        task("add_post", add_post, key_arg, thread_arg, body, arg<std::vector<fs::path>>("paths"),
             project_arg),
        sync("add_note", add_note, key_arg, body, thread_arg, project_arg),
        sync("delete_note", delete_note, id_arg, project_arg),
    };
}

} // namespace vesk_app_lib
