// The commands that manage projects and each home's place in them.
#include "app/commands/groups.hpp"
#include "model/research.hpp"

namespace vesk_app_lib {
namespace {

using OptionalStage = std::optional<Stage>;

// The guard that lock() gives is a temporary that lives to the end of the statement, so the whole
// query runs under the lock. The other one-line handlers here rely on the same.
Result<std::vector<Project>> list_projects(AppState& state) {
    return state.db.lock()->projects();
}

// The clock is read after the lock is taken, so time spent waiting for the lock does not make the
// stamp old.
Result<Project> create_project(AppState& state, const std::string& name, Side side) {
    return state.db.lock()->create_project(name, side, unix_now());
}

// Name and side are both required, so a page that changes just one of them must send the current
// value of the other too.
Result<Project> update_project(AppState& state, Id id, const std::string& name, Side side) {
    return state.db.lock()->update_project(id, name, side, unix_now());
}

Result<> delete_project(AppState& state, Id id) {
    return state.db.lock()->delete_project(id);
}

Result<std::vector<Tracked>> project_homes(AppState& state, Id project) {
    return state.db.lock()->project_homes(project);
}

Result<Research> project_notes(AppState& state, Id project) {
    return state.db.lock()->project_notes(project);
}

// One lock covers the write and the read, so the record returned shows this change with no other
// writer in between. A missing stage is passed on as it is.
Result<Research> add_to_project(AppState& state, const std::string& key, Id project, OptionalStage stage) {
    auto db = state.db.lock();
    TRY(db->add_home(project, key, stage, unix_now()));
    return db->research_for(key, project);
}

Result<Research> remove_from_project(AppState& state, const std::string& key, Id project) {
    auto db = state.db.lock();
    TRY(db->remove_home(project, key, unix_now()));
    return db->research_for(key, project);
}

// The key does not exist until the home is stored, so the role and stage can be set only after
// that. With `own` true the home ends up as selling and prepping; false and absent both leave it
// as added.
Result<std::string> add_typed_home(AppState& state, Id project, Listing home, std::optional<bool> own) {
    auto db = state.db.lock();
    // One stamp serves all three writes, so they count as one moment.
    auto now = unix_now();
    auto key = TRY(db->add_typed_home(project, std::move(home), now));
    if (own.value_or(false)) {
        TRY(db->set_role_in(project, key, Role::selling, now));
        TRY(db->set_stage_in(project, key, Stage::prepping, now));
    }
    return key;
}

Result<Research> research_in(AppState& state, const std::string& key, OptionalId project) {
    return state.db.lock()->research_for(key, project);
}

// An open project selects the write for that project; without one the store is asked by key alone.
// The stage may be absent in both cases, while `set_role` below insists on a role.
Result<Research> set_stage(AppState& state, const std::string& key, OptionalStage stage, OptionalId project) {
    auto db = state.db.lock();
    return project ? db->set_stage_in(*project, key, stage, unix_now())
                   : db->set_stage(key, stage, unix_now());
}

Result<Research> set_role(AppState& state, const std::string& key, Role role, OptionalId project) {
    auto db = state.db.lock();
    return project ? db->set_role_in(*project, key, role, unix_now()) : db->set_role(key, role, unix_now());
}

} // namespace

CommandRows project_commands() {
    auto name = arg<std::string>("name");
    auto side = arg<Side>("side");
    auto stage = arg<OptionalStage>("stage");
    // Reads the same JSON key as `project_arg`, but a call without it fails before the handler
    // runs.
    auto required_project = arg<Id>("project");
    return {
        sync("projects", list_projects),
        sync("create_project", create_project, name, side),
        sync("update_project", update_project, id_arg, name, side),
        sync("delete_project", delete_project, id_arg),
        sync("project_homes", project_homes, required_project),
        sync("project_notes", project_notes, required_project),
        sync("add_to_project", add_to_project, key_arg, required_project, stage),
        sync("remove_from_project", remove_from_project, key_arg, required_project),
        sync("add_typed_home", add_typed_home, required_project, arg<Listing>("home"),
             arg<std::optional<bool>>("own")),
        sync("research_in", research_in, key_arg, project_arg),
        sync("set_stage", set_stage, key_arg, stage, project_arg),
        sync("set_role", set_role, key_arg, arg<Role>("role"), project_arg),
    };
}

} // namespace vesk_app_lib
