/*
 * Suggests backup folders inside the cloud folders found on this computer. It looks first through
 * the entries of the system's cloud storage folder, which can name an account, then at fixed
 * places below the home folder.
 */
#include "transfer/cloud_folders.hpp"

#include "support/text.hpp"

namespace vesk_core::backup {
namespace {

constexpr std::pair<const char*, const char*> usual_places[] = {
    {"iCloud Drive", "Library/Mobile Documents/com~apple~CloudDocs"},
    {"Google Drive", "Google Drive/My Drive"},
    {"Dropbox", "Dropbox"},
    {"OneDrive", "OneDrive"},
};

} // namespace

std::vector<CloudFolder> cloud_folders(const fs::path& home) {
    std::vector<CloudFolder> found;
    auto suggest = [&](std::string name, const fs::path& synced) {
        // Only the synced folder has to exist. "Vesk Backups" may still be absent, as a backup run
        // makes that last level.
        if (is_folder(synced))
            found.push_back({std::move(name), synced / "Vesk Backups"});
    };

    for (const auto& entry : list_folder(home / "Library/CloudStorage").value_or(std::vector<fs::path>())) {
        auto name = lossy_utf8(entry.filename().native());
        // "OneDrive-Personal" gives "Personal". Without a hyphen, find returns npos, adding 1
        // wraps to 0, and the whole name is left.
        auto account = name.substr(name.find('-') + 1);
        if (name.starts_with("GoogleDrive-"))
            suggest(fmt::format("Google Drive ({})", account), entry / "My Drive");
        else if (name == "Dropbox" || name.starts_with("Dropbox-"))
            suggest("Dropbox", entry);
        else if (name.starts_with("OneDrive-"))
            suggest(fmt::format("OneDrive ({})", account), entry);
    }
    for (auto [name, below_home] : usual_places)
        suggest(name, home / below_home);
    return found;
}

} // namespace vesk_core::backup
