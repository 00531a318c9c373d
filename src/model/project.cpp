/*
 * Turns words into stages and roles, and converts between a project's id and the key of its notes.
 * Unknown words fail with a message that names the accepted ones.
 */
#include "model/project.hpp"

namespace vesk_core {
namespace {

constexpr std::string_view notes_prefix = "project:";

} // namespace

Result<Stage> stage_from_str(std::string_view text) {
    // " Under-Contract " becomes "under_contract", the spelling in the word list.
    auto normal = replace_all(replace_all(ascii_lower(trim(text)), " ", "_"), "-", "_");
    if (auto stage = from_word<Stage>(normal))
        return *stage;
    return fail("unknown stage {}; expected one of {}", in_quotes(normal), join(words(Stage{}), ", "));
}

Result<Role> role_from_str(std::string_view text) {
    auto normal = ascii_lower(trim(text));
    if (auto role = from_word<Role>(normal))
        return *role;
    return fail("unknown role {}; expected buying or selling", in_quotes(normal));
}

std::string projects::notes_key(Id project) {
    return fmt::format("{}{}", notes_prefix, project);
}

std::optional<Id> projects::of_notes_key(std::string_view key) {
    // Undoes notes_key: "project:12" gives 12, and a key with another prefix gives none.
    return key.starts_with(notes_prefix) ? parse_integer(key.substr(notes_prefix.size())) : std::nullopt;
}

} // namespace vesk_core
