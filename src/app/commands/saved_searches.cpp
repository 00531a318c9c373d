// The commands that keep saved searches and tell what changed in them.
#include "app/commands/groups.hpp"
#include "model/research.hpp"
#include "model/watch.hpp"

namespace vesk_app_lib {
namespace {

// The result is a view into the caller's text, so that text must outlive it. "  Lake " gives
// "Lake", and "   " fails.
Result<std::string_view> required_name(std::string_view name) {
    if (trim(name).empty())
        return fail("name is required");
    return trim(name);
}

Result<std::vector<SavedSearch>> saved_searches(AppState& state, OptionalId project) {
    return state.db.lock()->saved_searches_in(project);
}

// The name is checked before the lock is taken, so a blank one never reaches the database.
// `trimmed` points into `name`, which lives as long as the call.
Result<Id> save_search(AppState& state, const std::string& name, const Query& query, Id project) {
    auto trimmed = TRY(required_name(name));
    return state.db.lock()->save_search(trimmed, query, project, unix_now());
}

// Carries no project, so the page cannot use it to move a search to a project of its choice.
Result<> update_search(AppState& state, Id id, const std::string& name, const Query& query) {
    auto trimmed = TRY(required_name(name));
    return state.db.lock()->update_search(id, trimmed, query);
}

Result<watch::Changes> watch_changes(AppState& state, Id id) {
    return state.db.lock()->watch_changes(id);
}

// The time comes from this computer's clock, not from the page.
Result<> mark_seen(AppState& state, Id id) {
    return state.db.lock()->mark_watch_seen(id, unix_now());
}

Result<> delete_search(AppState& state, Id id) {
    return state.db.lock()->delete_search(id);
}

Result<std::vector<Tracked>> tracked(AppState& state) {
    return state.db.lock()->tracked();
}

} // namespace

// Listing may go without a project but saving may not, so the two rows read the key "project" with
// different types.
CommandRows saved_search_commands() {
    auto name = arg<std::string>("name");
    auto query = arg<Query>("query");
    return {
        sync("saved_searches", saved_searches, project_arg),
        sync("save_search", save_search, name, query, arg<Id>("project")),
        sync("update_search", update_search, id_arg, name, query),
        sync("watch_changes", watch_changes, id_arg),
        sync("mark_seen", mark_seen, id_arg),
        sync("delete_search", delete_search, id_arg),
        sync("tracked", tracked),
    };
}

} // namespace vesk_app_lib
