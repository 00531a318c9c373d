// The commands that edit a home's tags and saved links.
#include "app/commands/groups.hpp"
#include "app/commands/record_edit.hpp"

namespace vesk_app_lib {
namespace {

// The lambda runs inside `add_to_record`, which already holds the lock, so it must use the `db` it
// is given and not lock `state.db` again.
Result<Research> add_tag(AppState& state, const std::string& key, const std::string& tag,
                         OptionalId project) {
    return add_to_record(state, key, project, [&](Db& db) { return db.add_tag(key, tag, unix_now()); });
}

// Unlike `add_tag`, this leaves membership alone: removing something does not put the home in the
// open project.
Result<Research> remove_tag(AppState& state, const std::string& key, const std::string& tag,
                            OptionalId project) {
    return change_record(state, project, [&](Db& db) { return db.remove_tag(key, tag, unix_now()); });
}

// Thread and project share a type, so their order must match the row below.
Result<Research> add_link(AppState& state, const std::string& key, const std::string& url,
                          const OptionalText& label, OptionalId thread, OptionalId project) {
    return add_to_record(state, key, project,
                         [&](Db& db) { return db.add_link_in(key, thread, url, label, unix_now()); });
}

// The page sends just the link's id. The store's answer to the delete carries the home's key, with
// which `change_record` reads the record again.
Result<Research> delete_link(AppState& state, Id id, OptionalId project) {
    return change_record(state, project, [&](Db& db) { return db.delete_link(id, unix_now()); });
}

} // namespace

CommandRows tag_and_link_commands() {
    auto tag = arg<std::string>("tag");
    return {
        sync("add_tag", add_tag, key_arg, tag, project_arg),
        sync("remove_tag", remove_tag, key_arg, tag, project_arg),
        sync("add_link", add_link, key_arg, arg<std::string>("url"), arg<OptionalText>("label"), thread_arg,
             project_arg),
        sync("delete_link", delete_link, id_arg, project_arg),
    };
}

} // namespace vesk_app_lib
