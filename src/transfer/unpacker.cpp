#include "transfer/unpacker.hpp"

#include "support/tasks.hpp"
#include "transfer/stored_file.hpp"

#include <fcntl.h>

#include <set>

namespace vesk_core::transfer {
namespace {

// Notes every folder that gains an entry.
Result<> create_folder_for(const fs::path& target, std::set<fs::path>& changed) {
    auto folder = folder_of(target);
    changed.insert(folder);
    for (auto above = folder; !path_exists(above) && above != folder_of(above); above = folder_of(above))
        changed.insert(folder_of(above));
    return create_folder(folder).context(folder.native());
}

} // namespace

Unpacker::Unpacker(Sql& sql, const Paths& paths, std::stop_token stop)
    : sql_(sql), folder_(paths.data / "import-files.partial"), stop_(std::move(stop)) {
    ignore(remove_path(folder_));
}

Unpacker::~Unpacker() {
    ignore(remove_path(folder_));
}

Result<> Unpacker::unpack(Id row, const fs::path& target, Readers readers) {
    if (unpacked_.empty())
        TRY(create_folder(folder_).context(folder_.native()));
    auto path = folder_ / std::to_string(unpacked_.size());
    auto file = TRY(open_file(path, O_WRONLY | O_CREAT | O_EXCL, readers).context(target.native()));
    TRY(TRY(StoredFile::open(sql_, row)).copy_to(file, target, stop_));
    // The disk can work on this one while the next is read.
    sync_file_range(file.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    unpacked_.push_back({path, target, readers});
    return {};
}

Result<> Unpacker::put_in_place() {
    for (const auto& [file, target, readers] : unpacked_) {
        if (stop_.stop_requested())
            return stopped();
        TRY(sync_path(file).context(target.native()));
    }
    std::set<fs::path> changed;
    for (const auto& [file, target, readers] : unpacked_) {
        TRY(create_folder_for(target, changed));
        // The target may lie on another file system.
        if (!rename_path(file, target))
            TRY(copy_to_file(file, target, readers).context(target.native()));
    }
    for (const auto& folder : changed)
        TRY(sync_path(folder).context(folder.native()));
    return {};
}

} // namespace vesk_core::transfer
