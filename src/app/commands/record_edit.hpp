// What the commands that edit a home's record have in common.
#pragma once

#include "app/commands/row.hpp"
#include "model/project.hpp"
#include "model/research.hpp"

namespace vesk_app_lib {

// Adding something about a home while a project is open makes the home a member of that project.
inline Result<> join_project(Db& db, std::string_view key, OptionalId project) {
    if (!project || projects::of_notes_key(key))
        return {};
    return db.add_home(*project, key, std::nullopt, unix_now());
}

// Whether the project can be joined, before anything is written.
inline Result<> check_project(Db& db, std::string_view key, OptionalId project) {
    if (!project || projects::of_notes_key(key))
        return {};
    TRY(db.project(*project));
    return {};
}

// Joins the project, lets `write(db)` add to the home, and gives the record as the project sees it.
template <class Write>
Result<Research> add_to_record(AppState& state, std::string_view key, OptionalId project, Write write) {
    auto db = state.db.lock();
    TRY(join_project(*db, key, project));
    TRY(write(*db));
    return db->research_for(key, project);
}

// As `add_to_record`, for a write that can fail without storing anything, as a file that cannot be attached
// does: such a failure must leave no mark, so `write(db, join)` calls `join()` once it has stored something.
// An unknown project still fails before anything is written.
template <class Write>
Result<Research> add_stored_to_record(AppState& state, std::string_view key, OptionalId project,
                                      Write write) {
    auto db = state.db.lock();
    TRY(check_project(*db, key, project));
    TRY(write(*db, [&] { return join_project(*db, key, project); }));
    return db->research_for(key, project);
}

// For a change to something that exists, which joins no project. `write(db)` gives a record with its home's
// key.
template <class Write>
Result<Research> change_record(AppState& state, OptionalId project, Write write) {
    auto db = state.db.lock();
    auto changed = TRY(write(*db));
    return db->research_for(changed.key, project);
}

} // namespace vesk_app_lib
