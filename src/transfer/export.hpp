// Writing a bundle. The database is locked only while it is copied, not while the files are added.
#pragma once

#include "store/db.hpp"
#include "support/guarded.hpp"
#include "transfer/carried_files.hpp"

namespace vesk_core::transfer {

// A file already at `target` stays until the new one is whole and on the disk. With the configuration, only
// the owner may read the bundle. Two calls at once need different targets.
Result<Summary> export_all(Guarded<Db>& db, const Paths& paths, const fs::path& target,
                           Configuration configuration, Seconds now, const std::stop_token& stop = {});

} // namespace vesk_core::transfer
