// The last step of a merge: the attached files that are not here yet, under new ids, and every other file of
// the bundle whose place is empty. No file of the user's is replaced.
#pragma once

#include "transfer/bundle.hpp"
#include "transfer/id_maps.hpp"
#include "transfer/unpacker.hpp"

namespace vesk_core::transfer {

// Counts the attached files added, and names those left out, in `added`. They are in place once the unpacker
// puts them there.
Result<> merge_files(Sql& sql, const Paths& paths, const ProjectPairs& projects, Unpacker& unpacker,
                     Added& added, const std::stop_token& stop);

} // namespace vesk_core::transfer
