// Folders that a sync program copies off this computer, which is where backups should go.
#pragma once

#include "support/files.hpp"
#include "support/record.hpp"

namespace vesk_core::backup {

struct CloudFolder {
    std::string name;
    fs::path folder; // "Vesk Backups" inside the synced folder; it need not exist yet

    VESK_RECORD(CloudFolder, name, folder)
};

std::vector<CloudFolder> cloud_folders(const fs::path& home);

} // namespace vesk_core::backup
