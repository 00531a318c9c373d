/*
 * Keeps the settings of automatic backups in a JSON file whose absence is itself the state "off".
 * Turning backups on or moving them loads what is there, changes the folder and saves the whole
 * record again. Turning them off deletes the file, and the computer's name and the number to keep
 * go with it.
 */
#include "transfer/backup_settings.hpp"

#include "support/environment.hpp"
#include "support/json.hpp"

#include <glib.h>

namespace vesk_core::backup {
namespace {

std::string computer_name() {
    auto given = environment_variable("COMPUTERNAME");
    return clean_name(given && is_utf8(*given) ? *given : g_get_host_name());
}

Result<> save(const Paths& paths, const Settings& settings) {
    TRY(create_folder(paths.config).context(paths.config.native()));
    // JSON would hold another path, and the backups would go there.
    if (!is_utf8(settings.folder.native()))
        return fail("path contains invalid UTF-8 characters");
    auto file = paths.backup_file();
    return write_file(file, to_pretty_json(settings) + '\n').context(file.native());
}

} // namespace

Result<std::optional<Settings>> load(const Paths& paths) {
    auto file = paths.backup_file();
    // A loop of links is no missing file but one that cannot be read.
    std::error_code unreadable;
    if (fs::status(file, unreadable).type() == fs::file_type::not_found)
        return std::nullopt;
    auto text = TRY(read_text_file(file).context(file.native()));
    return TRY(from_json_text<Settings>(text).context(file.native()));
}

Result<std::optional<Settings>> set_folder(const Paths& paths, const std::optional<fs::path>& folder) {
    if (!folder) {
        TRY(remove_path(paths.backup_file()).context(paths.backup_file().native()));
        return std::nullopt;
    }
    // Loaded first so that a move keeps the computer's name. Backups are recognised by that name
    // in their file names, and under a new one the older files would no longer be listed or
    // rotated.
    auto settings = TRY(load(paths));
    if (!settings)
        settings = {.computer = computer_name()};
    settings->folder = *folder;
    TRY(save(paths, *settings));
    return settings;
}

// "Office's iMac Pro.local" is cut at the first dot and lowered to "office's imac pro"; the
// apostrophe turns into a space, and the words are joined by hyphens. When no ASCII letter or
// digit stands before the dot, "computer" takes the place of the empty name.
std::string clean_name(std::string_view host) {
    auto name = ascii_lower(host.substr(0, host.find('.')));
    std::ranges::replace_if(
        name, [](char byte) { return !g_ascii_isalnum(byte); }, ' ');
    name = join(split_words(name), "-");
    return name.empty() ? "computer" : name;
}

} // namespace vesk_core::backup
