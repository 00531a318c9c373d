// Projects: one housing goal each, with the homes and saved searches that belong to it.
#pragma once

#include "model/listing.hpp"
#include "support/sqlite.hpp"

namespace vesk_core {

// Whose home it is: one the user might buy, or their own.
enum class Role { buying, selling };

constexpr auto words(Role) {
    return word_list("buying", "selling");
}

// Where a project stands with a home: the first five when buying, the others when selling.
enum class Stage { watching, contacted, toured, offer, passed, prepping, listed, under_contract, sold };

constexpr auto words(Stage) {
    return word_list("watching", "contacted", "toured", "offer", "passed", "prepping", "listed",
                     "under_contract", "sold");
}

enum class Side { buying, selling, both };

constexpr auto words(Side) {
    return word_list("buying", "selling", "both");
}

// Lenient about case and spacing, for words that older versions stored.
Result<Stage> stage_from_str(std::string_view text);
Result<Role> role_from_str(std::string_view text);

constexpr Role role_of(Stage stage) {
    return stage < Stage::prepping ? Role::buying : Role::selling;
}

// The role of a home that joins a project on this side.
constexpr Role role_of(Side side) {
    return side == Side::selling ? Role::selling : Role::buying;
}

struct Project {
    Id id = 0;
    std::string name;
    Side side = Side::buying;
    Seconds created_at = 0;
    Seconds updated_at = 0;
    std::int64_t homes = 0;
    std::int64_t searches = 0;
    std::uint64_t changes = 0; // waiting in its saved searches

    VESK_RECORD(Project, id, name, side, created_at, updated_at, homes, searches, changes)
};

// A home's place in one project.
struct Membership {
    Id project_id = 0;
    std::string name; // the project's
    std::optional<Stage> stage;
    Role role = Role::buying;
    Seconds updated_at = 0;

    VESK_RECORD(Membership, project_id, name, stage, role, updated_at)
};

struct SavedSearch {
    Id id = 0;
    std::string name;
    Query query;
    Seconds created_at = 0;
    std::optional<Seconds> last_run_at;
    std::optional<Seconds> seen_at;
    std::uint64_t changes = 0; // since it was last marked as seen
    std::optional<Id> project_id;

    VESK_RECORD(SavedSearch, id, name, query, created_at, last_run_at, seen_at, changes, project_id)
};

namespace projects {

// A project's own notes are the research record of a pseudo-home with this key.
std::string notes_key(Id project);
std::optional<Id> of_notes_key(std::string_view key);

} // namespace projects
} // namespace vesk_core
