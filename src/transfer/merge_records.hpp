// The steps of a merge that work on rows, in the order in which they must run: each finds what its rows refer
// to already merged. A number is that of the records added.
#pragma once

#include "transfer/id_maps.hpp"

namespace vesk_core::transfer {

// Before the merge: the ids that their projects have here, or will have once added.
Result<ProjectPairs> plan_projects(Sql& sql);
// Makes the bundle's rows refer to the projects by our ids, in a transaction that writes only `theirs`.
Result<> renumber_projects(Sql& sql, const ProjectPairs& pairs);

Result<std::uint64_t> count_new_homes(Sql& sql);
// Adds their projects as planned. Fails when ours have changed since.
Result<> merge_projects(Sql& sql, const ProjectPairs& pairs);
// What sources reported, and the homes' stages, tags, memberships and topics.
Result<> merge_homes(Sql& sql);
Result<std::uint64_t> merge_notes(Sql& sql);
Result<std::uint64_t> merge_links(Sql& sql);
Result<std::uint64_t> merge_questions(Sql& sql);
Result<std::uint64_t> merge_findings(Sql& sql);
Result<> merge_runs(Sql& sql);
Result<std::uint64_t> merge_saved_searches(Sql& sql);

} // namespace vesk_core::transfer
