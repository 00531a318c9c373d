// The last step of a merge: the attached files that are not here yet, under new ids, and every other file of
// the bundle whose place is empty. No file of the user's is replaced.
#pragma once

#include "model/paths.hpp"
#include "transfer/id_maps.hpp"

namespace vesk_core::transfer {

// Gives the number of attached files added.
Result<std::uint64_t> merge_files(Sql& sql, const Paths& paths, const ProjectPairs& projects,
                                  const std::stop_token& stop);

} // namespace vesk_core::transfer
