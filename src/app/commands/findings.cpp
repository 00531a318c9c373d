// The user's side of a home's findings, questions and to-dos.
#include "app/commands/groups.hpp"
#include "app/commands/record_edit.hpp"

namespace vesk_app_lib {
namespace {

// Records a concern of the user's as a finding, so it sits among those that agents report. The
// page supplies no topic, so it is always "other", and the severity is "medium" unless one is
// given.
Result<Research> add_concern(AppState& state, const std::string& key, const std::string& summary,
                             const OptionalText& severity, OptionalId thread, OptionalId note,
                             OptionalId project) {
    NewFinding concern{.topic = "other", .severity = severity.value_or("medium"), .summary = summary};
    return add_to_record(state, key, project, [&](Db& db) -> Result<> {
        // Checked against the home before anything is recorded, so that a thread that doesn't
        // belong leaves no finding behind without its origin.
        TRY(db.check_thread(key, thread));
        auto finding = TRY(db.record_finding(key, concern, the_user, unix_now()));
        // The origin is set in a second step because it needs the id that recording has just
        // produced. It links the finding to the thread and note it came from, either of which may
        // be absent.
        return db.set_finding_origin(finding.id, {thread, note});
    });
}

// Works in both directions: dismissed set to false brings the finding back.
Result<Research> dismiss_finding(AppState& state, Id id, bool dismissed, OptionalId project) {
    return change_record(state, project,
                         [&](Db& db) { return db.dismiss_finding(id, dismissed, unix_now()); });
}

// Adds a question or a to-do. The two share this command because both give an item whose origin is
// set in the same way.
Result<Research> add_question(AppState& state, const std::string& key, const std::string& text,
                              const OptionalText& who, std::optional<bool> todo, OptionalId thread,
                              OptionalId note, OptionalId project) {
    return add_to_record(state, key, project, [&](Db& db) -> Result<> {
        TRY(db.check_thread(key, thread));
        // An absent flag means a question; only an explicit true makes a to-do.
        auto item = TRY(todo.value_or(false) ? db.add_todo(key, text, who, the_user, unix_now())
                                             : db.add_question(key, text, who, the_user, unix_now()));
        // Unlike a finding's origin, this one also takes the project.
        return db.set_question_origin(item.id, {thread, note}, project);
    });
}

// The answer is stored as the user's own, with the source they name, if any.
Result<Research> answer_question(AppState& state, Id id, const std::string& answer,
                                 const OptionalText& source, OptionalId project) {
    return change_record(
        state, project, [&](Db& db) { return db.answer_question(id, answer, source, the_user, unix_now()); });
}

// The status is passed on as the page sent it; this command doesn't check the text itself.
Result<Research> set_question_status(AppState& state, Id id, const std::string& status, OptionalId project) {
    return change_record(state, project,
                         [&](Db& db) { return db.set_question_status(id, status, unix_now()); });
}

} // namespace

CommandRows finding_commands() {
    // Shared by the two commands that add something. Those that change an existing item take its
    // id instead and have no use for an origin.
    auto note = arg<OptionalId>("note");
    return {
        sync("add_concern", add_concern, key_arg, arg<std::string>("summary"), arg<OptionalText>("severity"),
             thread_arg, note, project_arg),
        sync("dismiss_finding", dismiss_finding, id_arg, arg<bool>("dismissed"), project_arg),
        sync("add_question", add_question, key_arg, arg<std::string>("text"), arg<OptionalText>("who"),
             arg<std::optional<bool>>("todo"), thread_arg, note, project_arg),
        sync("answer_question", answer_question, id_arg, arg<std::string>("answer"),
             arg<OptionalText>("source"), project_arg),
        sync("set_question_status", set_question_status, id_arg, arg<std::string>("status"), project_arg),
    };
}

} // namespace vesk_app_lib
