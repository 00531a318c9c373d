/*
 * Lists the files that go into a bundle, pairing each place on the disk with a name inside it.
 * Photos, playbooks, research folders and, on request, the settings files are each an area with
 * its own depths, walked one after the other into a shared list. Attached files are named from
 * their database rows instead, without a walk.
 */
#include "transfer/carried_files.hpp"

#include "model/research.hpp"

#include <sys/stat.h>

namespace vesk_core::transfer {
namespace {

// A folder of which the files at certain depths are carried; its own files are at depth 1.
struct Area {
    std::string name;
    fs::path folder;
    // Depth counts the folders entered, the area's own included. Research starts at 2:
    // "research/a/x" is carried, "research/x" is not. A settings file is an area of its own with 0
    // for both, so the file itself is taken, and a folder in its place is not entered.
    std::size_t least_depth = 1;
    std::size_t most_depth = 1;
};

// Walks one area. `above_` holds the folders from the area's own down to the current one, so its
// size is the depth of the files found there.
class Walk {
public:
    Walk(const Area& area, std::vector<CarriedFile>& found) : area_(area), found_(found) {}

    Result<> visit(const std::string& name, const fs::path& path) {
        struct stat status {};
        if (stat(path.c_str(), &status) != 0)
            return unless_gone(path, system_failure().value());
        if (S_ISREG(status.st_mode) && above_.size() >= area_.least_depth)
            found_.push_back({name, path});
        if (S_ISDIR(status.st_mode) && above_.size() < area_.most_depth)
            return enter(name, path, {status.st_dev, status.st_ino});
        return {};
    }

private:
    using FolderId = std::pair<dev_t, ino_t>;

    // Files may vanish between the listing and the look at them. Those are passed over, while any
    // other failure ends the walk.
    static Result<> unless_gone(const fs::path& path, const std::string& error) {
        return is_gone(path) ? Result<>() : fail("{}: {}", path.native(), error);
    }

    Result<> enter(const std::string& name, const fs::path& folder, FolderId id) {
        // A link back to a folder that is being walked would never end.
        if (std::ranges::find(above_, id) != above_.end())
            return {};
        auto entries = list_folder(folder);
        if (!entries)
            return unless_gone(folder, entries.error());
        // Device and inode together identify a folder, whatever link led to it. It is taken off
        // again after its entries, so only a folder inside itself is skipped; one that two links
        // reach side by side is carried under both names.
        above_.push_back(id);
        for (const auto& entry : *entries)
            TRY(visit(fmt::format("{}/{}", name, lossy_utf8(entry.filename().native())), entry));
        above_.pop_back();
        return {};
    }

    const Area& area_;
    std::vector<CarriedFile>& found_;
    std::vector<FolderId> above_;
};

bool is_unfinished_download(const CarriedFile& file) {
    return file.name.starts_with("photos/") && file.name.ends_with(".part");
}

} // namespace

Result<std::vector<CarriedFile>> carried_files(const Paths& paths, Configuration configuration) {
    std::vector<Area> areas;
    if (configuration == Configuration::included)
        for (const auto& file : config_files(paths))
            areas.push_back({file.name, file.place, 0, 0});
    areas.push_back({"photos", paths.photos_dir()});
    areas.push_back({"playbooks", paths.playbooks_dir()});
    areas.push_back({"research", paths.research_root(), 2, std::numeric_limits<std::size_t>::max()});

    std::vector<CarriedFile> found;
    for (const auto& area : areas)
        TRY(Walk(area, found).visit(area.name, area.folder));
    std::erase_if(found, is_unfinished_download);
    return found;
}

std::vector<CarriedFile> attached_files(const Paths& paths, const std::vector<Attachment>& rows) {
    std::vector<CarriedFile> files;
    for (const auto& file : rows)
        files.push_back({fmt::format("files/{}/{}/{}", safe_key(file.key), file.id, lossy_utf8(file.name)),
                         paths.attachment(file)});
    return files;
}

} // namespace vesk_core::transfer
