// The commands that move the user's data to and from another computer.
#include "app/commands/groups.hpp"
#include "app/shorten_home.hpp"
#include "app/source_list.hpp"
#include "model/wording.hpp"
#include "shell/dialogs.hpp"
#include "transfer/export.hpp"
#include "transfer/import.hpp"

#include <glib.h>

namespace vesk_app_lib {
namespace {

using transfer::Summary;

constexpr const char* filter_name = "Vesk export";

std::optional<fs::path> downloads_folder() {
    // GLib gives null when no such folder is set, and it keeps ownership of the string, so it is
    // not freed here. The folder may also be set but not exist; the dialog then gets no starting
    // folder.
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return folder && is_folder(folder) ? std::optional<fs::path>(folder) : std::nullopt;
}

Result<std::optional<Summary>> export_data(AppState& state, const std::stop_token& stop) {
    // Read once, before the dialog opens, so the suggested file name and the export carry the same
    // time however long the user takes.
    auto now = unix_now();
    shell::FileDialog dialog{.title = "Export Vesk data",
                             .filter = {{filter_name, {"vesk"}}},
                             .folder = downloads_folder(),
                             .file_name = transfer::default_file_name(now)};
    auto path = TRY(shell::pick_save_file(dialog, stop));
    // Closing the dialog without a choice is a success with nothing in it, which the page receives
    // as null.
    if (!path)
        return std::nullopt;
    // Taken only after the dialog, so an open dialog does not block another transfer. A second
    // transfer waits here for its turn.
    std::scoped_lock turn(state.transferring);
    return TRY(
        transfer::export_all(state.db, state.paths, *path, transfer::Configuration::included, now, stop));
}

// The configuration part appears only when the bundle has some: none ends the sentence after
// "photos", while "a" and "b" add ", plus a and b".
shell::Confirmation import_confirmation(const fs::path& path, const Summary& bundle) {
    return {
        .title = "Import Vesk data?",
        .message = fmt::format(
            "{} (exported {}) has {} tracked homes, {} notes, {} attached files, {} saved searches, and {} "
            "photos{}.\n\n"
            "Anything in it that isn't on this computer yet is added. Nothing here is replaced or deleted, "
            "and a "
            "backup of what's here is saved first.",
            lossy_utf8(path.filename().native()), research::date(bundle.exported_at), bundle.tracked,
            bundle.notes, bundle.files, bundle.saved_searches, bundle.photos,
            bundle.config.empty() ? "" : ", plus " + lossy_utf8(join(bundle.config, " and "))),
        .accept = "Import",
        .cancel = "Cancel",
    };
}

// A function of its own so that the lock is released when the import ends, before the source list
// is reloaded.
Result<Summary> import_in_turn(AppState& state, const fs::path& path, const std::stop_token& stop) {
    std::scoped_lock turn(state.transferring);
    return transfer::import_all(state.db, state.paths, path, unix_now(), stop);
}

Result<std::optional<Summary>> import_data(AppState& state, const std::stop_token& stop) {
    shell::FileDialog dialog{.title = "Import Vesk data", .filter = {{filter_name, {"vesk", "quendrix"}}}};
    auto path = TRY(shell::pick_file(dialog, stop));
    if (!path)
        return std::nullopt;
    // Reading the contents first gives the question its counts, and a file that cannot be read
    // fails before the user is asked.
    auto contents = TRY(transfer::inspect(*path));
    // Declining gives null, just as choosing no file does.
    if (!TRY(shell::confirm(import_confirmation(*path, contents), stop)))
        return std::nullopt;

    auto summary = TRY(import_in_turn(state, *path, stop));
    // Shortened only now that the import is over, as this path is just for the page to show.
    if (summary.backup)
        summary.backup = shorten_home(*summary.backup);
    // The bundle may have brought a sources.json.
    TRY(reload_source_list(state));
    return summary;
}

} // namespace

// Both wait on the user in a dialog, so on the command thread they would hold up the commands
// behind them.
CommandRows transfer_commands() {
    return {
        task("export_data", export_data),
        task("import_data", import_data),
    };
}

} // namespace vesk_app_lib
