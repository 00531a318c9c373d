// From an id in the bundle to the id of the same record here.
#pragma once

#include "support/sqlite.hpp"

namespace vesk_core::transfer {

// Their id and ours, for each project of the bundle.
using ProjectPairs = std::vector<std::pair<Id, Id>>;

// Each is SQL for our id of the record that the bundle's row `t` refers to, or NULL when there is none.

inline constexpr std::string_view our_thread = R"((
    SELECT m.id FROM theirs.threads x CROSS JOIN main.threads m
    WHERE x.id = t.thread_id AND m.key = x.key AND m.name = x.name COLLATE NOCASE
      AND ifnull(m.project_id, 0) = ifnull(x.project_id, 0)))";

inline constexpr std::string_view our_note = R"((
    SELECT m.id FROM theirs.notes n CROSS JOIN main.notes m
    WHERE n.id = t.note_id AND m.key = n.key AND m.created_at = n.created_at AND m.body = n.body))";

inline constexpr std::string_view our_question = R"((
    SELECT m.id FROM theirs.questions q CROSS JOIN main.questions m
    WHERE q.id = t.question_id AND m.key = q.key AND m.created_at = q.created_at AND m.text = q.text))";

} // namespace vesk_core::transfer
