// The commands that set up automatic backups and make them.
#include "app/commands/groups.hpp"
#include "shell/dialogs.hpp"
#include "support/turn.hpp"
#include "transfer/backup.hpp"

namespace vesk_app_lib {
namespace {

using backup::Status;

Result<Status> backup_status(AppState& state) {
    return backup::status(state.paths, unix_now());
}

Result<Status> set_backup_folder(AppState& state, const std::optional<fs::path>& folder) {
    TRY(backup::set_folder(state.paths, folder));
    return backup_status(state);
}

// Where the folder dialog opens: the folder in use if it still exists, for it may lie on a drive
// that is now unplugged; else the parent of the first suggestion, whose own folder may not have
// been made yet; else wherever the dialog likes.
std::optional<fs::path> starting_folder(const Status& status) {
    if (status.settings && is_folder(status.settings->folder))
        return status.settings->folder;
    if (!status.suggestions.empty())
        return status.suggestions.front().folder.parent_path();
    return std::nullopt;
}

Result<std::optional<Status>> choose_backup_folder(AppState& state, const std::stop_token& stop) {
    auto start = starting_folder(TRY(backup_status(state)));
    auto folder = TRY(shell::pick_folder({.title = "Back up Vesk to", .folder = start}, stop));
    // Closing the dialog without a choice changes nothing. The early return matters, since
    // set_backup_folder would otherwise be given no folder.
    if (!folder)
        return std::nullopt;
    return TRY(set_backup_folder(state, folder));
}

Result<std::optional<transfer::Summary>> back_up(AppState& state, bool force, const std::stop_token& stop) {
    // The turn is a local, so it spans the whole backup and two can't overlap. A forced call that
    // finds it taken fails with a message, while an unforced one returns no summary.
    Turn turn(state.backing_up);
    if (!turn && force)
        return fail("a backup is already being made");
    if (!turn)
        return std::nullopt;
    // Unforced calls leave it to run_if_due whether a backup is needed at this time.
    if (!force)
        return backup::run_if_due(state.db, state.paths, unix_now(), stop);

    // A forced backup skips the question of whether one is due, but still needs a configured
    // folder.
    auto settings = TRY(backup::load(state.paths));
    if (!settings)
        return fail("automatic backup is off");
    return TRY(backup::run(state.db, state.paths, *settings, unix_now(), stop));
}

} // namespace

CommandRows backup_commands() {
    return {
        sync("backup_status", backup_status),
        sync("set_backup_folder", set_backup_folder, arg<std::optional<fs::path>>("folder")),
        task("choose_backup_folder", choose_backup_folder),
        task("back_up", back_up, arg<bool>("force")),
    };
}

} // namespace vesk_app_lib
