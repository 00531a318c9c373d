/*
 * Writes stored files under numbers into a gathering folder, then moves them all to their targets.
 * The order of calls is unpack() for each file, put_in_place() once, and keep() after the commit.
 * Meanwhile placed_ and made_ record what the destructor has to take back; keep() empties them, so
 * that only the gathering folder goes.
 */
#include "transfer/unpacker.hpp"

#include "support/tasks.hpp"
#include "transfer/stored_file.hpp"

#include <fcntl.h>

#include <future>
#include <set>

namespace vesk_core::transfer {
namespace {

// A sync is mostly waiting, and the disk serves those that wait together with one flush.
Result<> sync_all(const std::vector<fs::path>& paths, const std::stop_token& stop) {
    constexpr std::size_t most_at_once = 16;
    std::atomic<std::size_t> next = 0;
    auto sync_some = [&]() -> Result<> {
        for (auto index = next++; index < paths.size(); index = next++) {
            if (stop.stop_requested())
                return stopped();
            TRY(sync_path(paths[index]).context(paths[index].native()));
        }
        return {};
    };
    // The workers draw indexes from one shared counter, so 40 paths are served by 16 threads. On
    // an early return the futures' destructors still wait, so no worker outlives the locals it
    // refers to.
    std::vector<std::future<Result<>>> workers;
    while (workers.size() < std::min(paths.size(), most_at_once))
        workers.push_back(std::async(std::launch::async, sync_some));
    for (auto& worker : workers)
        TRY(worker.get());
    return {};
}

// Notes every folder that gains an entry, and every folder that is made.
Result<> create_folder_for(const fs::path& target, std::set<fs::path>& changed, std::vector<fs::path>& made) {
    auto folder = folder_of(target);
    changed.insert(folder);
    // For /a/b/c/file with only /a there, `made` gains /a/b/c and /a/b, and `changed` holds these
    // two and /a. They are noted before the creation, so one that fails halfway can still be
    // undone.
    for (auto above = folder; !path_exists(above) && above != folder_of(above); above = folder_of(above)) {
        changed.insert(folder_of(above));
        made.push_back(above);
    }
    return create_folder(folder).context(folder.native());
}

} // namespace

Unpacker::Unpacker(Sql& sql, const Paths& paths, std::stop_token stop)
    : sql_(sql), folder_(paths.data / "import-files.partial"), stop_(std::move(stop)) {
    ignore(remove_path(folder_));
}

Unpacker::~Unpacker() {
    for (const auto& target : placed_)
        ignore(remove_path(target));
    // Those inside first. One that has gained other entries meanwhile stays.
    std::ranges::sort(made_, std::greater());
    for (const auto& folder : made_) {
        std::error_code not_empty;
        fs::remove(folder, not_empty);
    }
    ignore(remove_path(folder_));
}

Result<> Unpacker::unpack(Id row, const fs::path& target) {
    if (unpacked_.empty())
        TRY(create_folder(folder_).context(folder_.native()));
    // Numbers keep apart targets that share a file name.
    auto path = folder_ / std::to_string(unpacked_.size());
    auto file = TRY(open_file(path, O_WRONLY | O_CREAT | O_EXCL).context(target.native()));
    TRY(TRY(StoredFile::open(sql_, row)).copy_to(file, target, stop_));
    unpacked_.push_back({path, target});
    return {};
}

Result<> Unpacker::put_in_place() {
    std::vector<fs::path> files;
    std::ranges::transform(unpacked_, std::back_inserter(files), &Unpacked::file);
    // Contents come first: a name that reached the disk before them could stand for an incomplete
    // file after a crash.
    TRY(sync_all(files, stop_));

    // A set, so that a folder which gains many files is synced once.
    std::set<fs::path> changed;
    for (const auto& [file, target] : unpacked_) {
        TRY(create_folder_for(target, changed, made_));
        // The target may lie on another file system.
        if (!rename_path(file, target))
            TRY(copy_to_file(file, target).context(target.native()));
        placed_.push_back(target);
    }
    return sync_all({changed.begin(), changed.end()}, stop_);
}

void Unpacker::keep() {
    placed_.clear();
    made_.clear();
}

} // namespace vesk_core::transfer
