#include "transfer/merge.hpp"

#include "transfer/merge_files.hpp"
#include "transfer/merge_records.hpp"

namespace vesk_core::transfer {
namespace {

Result<Added> merge_all(Sql& sql, const Paths& paths, const ProjectPairs& projects, Unpacker& files,
                        const std::stop_token& stop) {
    Added added;
    added.tracked = TRY(count_new_homes(sql));
    TRY(merge_projects(sql, projects));
    TRY(merge_homes(sql));
    added.notes = TRY(merge_notes(sql));
    added.links = TRY(merge_links(sql));
    added.questions = TRY(merge_questions(sql));
    added.findings = TRY(merge_findings(sql));
    TRY(merge_runs(sql));
    added.saved_searches = TRY(merge_saved_searches(sql));
    TRY(merge_files(sql, paths, projects, files, added, stop));
    return added;
}

} // namespace

Result<Added> merge(Sql& sql, const Paths& paths, const std::stop_token& stop) {
    Interruptible interruptible(sql, stop);
    auto projects = TRY(plan_projects(sql));
    // Apart: SQLite commits each database of a transaction by itself, so a merge that wrote `theirs` too
    // could be committed here and fail there.
    TRY(renumber_projects(sql, projects));
    Unpacker files(sql, paths, stop);
    auto transaction = TRY(sql.begin());
    auto added = TRY(merge_all(sql, paths, projects, files, stop));
    // Before the commit, so that no record is ever without its file.
    TRY(files.put_in_place());
    TRY(transaction.commit());
    files.keep();
    return added;
}

} // namespace vesk_core::transfer
