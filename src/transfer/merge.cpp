#include "transfer/merge.hpp"

#include "transfer/merge_files.hpp"
#include "transfer/merge_records.hpp"

namespace vesk_core::transfer {
namespace {

Result<Added> merge_all(Sql& sql, const Paths& paths, const std::stop_token& stop) {
    Interruptible interruptible(sql, stop);
    Added added;
    added.tracked = TRY(count_new_homes(sql));
    auto projects = TRY(merge_projects(sql));
    TRY(merge_homes(sql));
    added.notes = TRY(merge_notes(sql));
    added.links = TRY(merge_links(sql));
    added.questions = TRY(merge_questions(sql));
    added.findings = TRY(merge_findings(sql));
    TRY(merge_runs(sql));
    added.saved_searches = TRY(merge_saved_searches(sql));
    // Before the commit, so that no record is ever without its file.
    added.files = TRY(merge_files(sql, paths, projects, stop));
    return added;
}

} // namespace

Result<Added> merge(Sql& sql, const Paths& paths, const std::stop_token& stop) {
    auto transaction = TRY(sql.begin());
    auto added = TRY(merge_all(sql, paths, stop));
    TRY(transaction.commit());
    return added;
}

} // namespace vesk_core::transfer
