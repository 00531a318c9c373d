// Bringing a bundle's data into the current data. Nothing here is deleted, and the bundle is only read.
#pragma once

#include "store/db.hpp"
#include "support/guarded.hpp"
#include "transfer/bundle.hpp"

namespace vesk_core::transfer {

// Makes the copy of a bundle, open in `copy` and `size` bytes long, a sound database of this version's schema
// whose every record reads. `named` names the copy in messages, `bundle` the file it came from.
Result<Db> prepare_copy(Sql copy, const fs::path& named, std::uint64_t size, const fs::path& bundle,
                        const std::stop_token& stop = {});

// Saves a copy of the current data first. The database gets all of the merge or none of it. One import at a
// time: they would share their temporary files.
Result<Summary> import_all(Guarded<Db>& db, const Paths& paths, const fs::path& bundle, Seconds now,
                           const std::stop_token& stop = {});

} // namespace vesk_core::transfer
