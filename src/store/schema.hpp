// What the files of the store share below Db: each family's set-up, and the steps that migrations borrow.
//
// No version number is stored. Every open runs all of these, and on a current file none changes anything.
#pragma once

#include "model/project.hpp"

namespace vesk_core {

// Whether the column was added just now. The names are the program's own, never outside input.
Result<bool> add_column(Sql& sql, std::string_view table, std::string_view column,
                        std::string_view declaration);

// True of a row of `research` whose home the user keeps track of.
extern const std::string_view tracked_condition;

// clang-format off
namespace listings { Result<> init(Sql& sql); }
namespace searches { Result<> init(Sql& sql); }
namespace research { Result<> init(Sql& sql); }
namespace runs { Result<> init(Sql& sql); }
namespace findings { Result<> init(Sql& sql); }
namespace watch { Result<> init(Sql& sql); }
// clang-format on

namespace questions {
Result<> init(Sql& sql);
// Rebuilds a table from before to-dos, whose CHECK refuses "done".
Result<> migrate(Sql& sql);
} // namespace questions

namespace threads {
Result<> init(Sql& sql);
// Files the rows that belong to no topic.
Result<> migrate(Sql& sql);
// The home's shared "Due diligence" (kind research) or "Notes" topic, created when it is missing.
Result<Id> special(Sql& sql, std::string_view key, std::string_view kind, Seconds at);
} // namespace threads

namespace projects {
Result<> init(Sql& sql);
// Once per file: moves homes, topics, questions and searches from before projects into default ones.
Result<> migrate(Sql& sql, Seconds now);
Result<> adopt_loose_searches(Sql& sql, Seconds now);
// Adds the row, under an id that nothing left over from a deleted project still carries.
Result<Id> insert(Sql& sql, std::string_view name, Side side, Seconds now);
// The id that `insert` would give now.
Result<Id> next_id(Sql& sql);
// The project that is made when one is needed and the user has named none.
std::string_view default_name(Side side);
} // namespace projects

} // namespace vesk_core
