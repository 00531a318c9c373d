// backup.json: where automatic backups go. Without the file there are none.
#pragma once

#include "model/paths.hpp"
#include "support/record.hpp"

namespace vesk_core::backup {

struct Settings {
    fs::path folder;
    std::string computer; // in every file's name, so that several computers can share a folder
    std::uint64_t keep = 7;

    VESK_RECORD(Settings, folder, computer, keep)
    static constexpr auto required = word_list("folder", "computer");
};

Result<std::optional<Settings>> load(const Paths& paths);
// A folder turns backups on, or moves them; none turns them off. The computer is named when they are turned
// on.
Result<std::optional<Settings>> set_folder(const Paths& paths, const std::optional<fs::path>& folder);

// "Office's iMac Pro.local" becomes "office-s-imac-pro".
std::string clean_name(std::string_view host);

} // namespace vesk_core::backup
