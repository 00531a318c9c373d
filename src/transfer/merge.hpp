// Merging the bundle that is attached as `theirs` into the database, `main`. Records are matched by what they
// say, never by their ids, which another database gave. Where both hold a record the later change wins, and
// on equal times ours stays.
#pragma once

#include "transfer/bundle.hpp"

namespace vesk_core::transfer {

// One transaction, which writes only `main`; `theirs`, which must be a copy, is renumbered before it. On
// failure the files are as they were too.
Result<Added> merge(Sql& sql, const Paths& paths, const std::stop_token& stop);

} // namespace vesk_core::transfer
