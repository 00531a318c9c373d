/*
 * Settles where configuration and data live, and turns keys and settings into paths. Without
 * VESK_HOME, each XDG folder is resolved and then takes over what lies in the folder of the former
 * name. That move happens entry by entry and can be resumed: what could not be moved stays behind
 * for the next call. A failed move only warns, and the new folder is used all the same.
 */
#include "model/paths.hpp"

#include "model/research.hpp"

#include <glib.h>

namespace vesk_core {
namespace {

constexpr std::string_view folder_name = "dev.morvik.vesk";
constexpr std::string_view former_folder_name = "dev.morvik.quendrix";
constexpr std::string_view former_database = "quendrix.sqlite3";

std::optional<fs::path> xdg_folder(const char* variable, std::string_view below_home) {
    // A relative value is ignored, as the XDG specification asks, and the folder below home is
    // used instead.
    if (auto folder = environment_variable(variable); folder && folder->starts_with('/'))
        return *folder;
    auto home = home_folder();
    return home ? std::optional(*home / below_home) : std::nullopt;
}

// Keeps what follows the database name: "quendrix.sqlite3-wal" becomes "vesk.sqlite3-wal". Other
// names pass unchanged.
std::string new_name(const std::string& name) {
    return name.starts_with(former_database) && is_utf8(name)
               ? "vesk.sqlite3" + name.substr(former_database.size())
               : name;
}

// The database itself is no companion, since its remaining suffix is empty.
bool is_database_companion(std::string_view name) {
    return name.starts_with(former_database) &&
           is_one_of(name.substr(former_database.size()), word_list("-wal", "-shm", "-journal"));
}

Result<> move_entries(const fs::path& former, const fs::path& folder) {
    TRY(create_folder(folder));
    auto entries = TRY(list_folder(former));
    // SQLite would replay a log into whatever database it lies beside, so the log moves only with its own,
    // and ahead of it: interrupted in between, the next start finishes the move with nothing lost.
    bool database_moves = path_exists(former / former_database) && !path_exists(folder / "vesk.sqlite3");
    // Puts "-wal" and the other companions ahead of the database, whose name is a prefix of
    // theirs. This relies on the list arriving in ascending order of name.
    std::ranges::reverse(entries);
    for (const auto& entry : entries) {
        auto name = entry.filename().native();
        // Companions follow the decision made before the loop, while any other entry stays behind
        // if its new name is taken.
        if (is_database_companion(name) ? database_moves : !path_exists(folder / new_name(name)))
            TRY(rename_path(entry, folder / new_name(name)));
    }
    std::error_code still_holds_entries;
    // Removes only an empty folder. If entries remain, the error code takes the failure and the
    // folder stays.
    fs::remove(former, still_holds_entries);
    return {};
}

fs::path adopt_former_folder(const fs::path& base) {
    auto folder = base / folder_name;
    if (is_folder(base / former_folder_name))
        if (auto moved = move_entries(base / former_folder_name, folder); !moved)
            warn("couldn't move Quendrix's files over: {}", moved.error());
    return folder;
}

} // namespace

std::string safe_key(std::string_view key) {
    std::string name;
    // Steps by whole characters, so "é1" becomes "_1" although the first letter takes two bytes in
    // UTF-8.
    for (; !key.empty(); key.remove_prefix(first_character(key).size))
        name += g_ascii_isalnum(key.front()) ? key.front() : '_';
    return name;
}

Result<Paths> Paths::standard() {
    // One folder serves for both here, and nothing is moved into it.
    if (auto home = environment_variable("VESK_HOME"))
        return Paths{*home, *home};
    auto config = xdg_folder("XDG_CONFIG_HOME", ".config");
    if (!config)
        return fail("could not find the config directory");
    auto data = xdg_folder("XDG_DATA_HOME", ".local/share");
    if (!data)
        return fail("could not find the data directory");
    return Paths{adopt_former_folder(*config), adopt_former_folder(*data)};
}

fs::path Paths::attachment(const Attachment& file) const {
    return files_dir(file.key) / std::to_string(file.id) / file.name;
}

std::optional<fs::path> plugins_dir() {
    if (auto folder = environment_variable("VESK_PLUGINS"))
        return *folder;
    auto candidate = fs::path(VESK_SOURCE_TREE) / "plugins";
    if (!is_folder(candidate))
        return std::nullopt;
    std::error_code error;
    auto canonical = fs::canonical(candidate, error);
    // If the path can't be resolved, it is still usable as built.
    return error ? candidate : canonical;
}

Result<std::string> expand(std::string_view text) {
    constexpr std::string_view placeholder = "${plugins}";
    std::string expanded(text);
    // The plugins folder is looked up only when it is named, so other settings work without one.
    if (contains(text, placeholder)) {
        auto plugins = plugins_dir();
        if (!plugins)
            return fail("can't find Vesk's plugins folder for ${{plugins}}; set VESK_PLUGINS to it");
        expanded = replace_all(text, placeholder, lossy_utf8(plugins->native()));
    }
    // Tested after the replacement, so a plugins folder given as "~/..." is expanded too. Both
    // characters are cut off, because joining a path that starts with a slash would discard the
    // home folder.
    if (auto home = home_folder(); home && expanded.starts_with("~/"))
        return lossy_utf8((*home / expanded.substr(2)).native());
    return expanded;
}

} // namespace vesk_core
