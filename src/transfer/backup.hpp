// Automatic backups: one bundle a day in the user's folder, of which the newest few are kept.
#pragma once

#include "transfer/backup_settings.hpp"
#include "transfer/cloud_folders.hpp"
#include "transfer/export.hpp"

namespace vesk_core::backup {

struct Backup {
    fs::path path;
    Seconds at = 0;
    std::uint64_t bytes = 0;

    VESK_RECORD(Backup, path, at, bytes)
};

struct Status {
    std::optional<Settings> settings; // none while backups are off
    bool missing = false;             // neither the folder nor the one above it is there
    std::vector<Backup> backups;
    bool due = false;
    std::vector<CloudFolder> suggestions;

    VESK_RECORD(Status, settings, missing, backups, due, suggestions)
};

// "vesk-laptop-2025-03-14.vesk".
std::string file_name(std::string_view computer, Seconds now);
// This computer's backups, the latest date first.
std::vector<Backup> list(const Settings& settings);
Result<Status> status(const Paths& paths, Seconds now);

// One at a time. No older backup is deleted before the new one is on the disk.
Result<transfer::Summary> run(Guarded<Db>& db, const Paths& paths, const Settings& settings, Seconds now,
                              const std::stop_token& stop = {});
// None while backups are off, and when the newest is recent.
Result<std::optional<transfer::Summary>> run_if_due(Guarded<Db>& db, const Paths& paths, Seconds now,
                                                    const std::stop_token& stop = {});

} // namespace vesk_core::backup
