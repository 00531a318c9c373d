#include "transfer/merge_files.hpp"

#include "model/research.hpp"
#include "transfer/bundle.hpp"
#include "transfer/stored_file.hpp"
#include "transfer/unpacker.hpp"

#include <set>

namespace vesk_core::transfer {
namespace {

bool is_link(const fs::path& path) {
    std::error_code error;
    return fs::is_symlink(path, error);
}

std::string notes_folder(Id project) {
    return safe_key(projects::notes_key(project));
}

class FileMerge {
public:
    FileMerge(Sql& sql, const Paths& paths, const ProjectPairs& projects, Unpacker& unpacker,
              const std::stop_token& stop)
        : sql_(sql), paths_(paths), stop_(stop), unpacker_(unpacker) {
        for (auto [theirs, ours] : projects) {
            our_folders_[notes_folder(theirs)] = notes_folder(ours);
            their_folders_[projects::notes_key(ours)] = notes_folder(theirs);
        }
    }

    Result<> run(Added& added) {
        TRY(merge_attachments(added));
        return restore_missing_files();
    }

private:
    // Why the file cannot be taken, if it cannot. Every name that was ever stored is taken, as each file has
    // a folder of its own: only one that would lead out of it is not.
    static std::optional<std::string_view> unusable(const Attachment& file, std::optional<Id> row) {
        if (!row)
            return "the file doesn't hold it";
        if (!is_plain_name(file.name))
            return "its name would lead out of its folder";
        if (!fits_a_folder(file.name))
            return "its name is too long for a folder";
        return std::nullopt;
    }

    Result<> merge_attachments(Added& added) {
        // Only what was here before counts as here: the bundle may hold one file twice, on two posts.
        auto last_before = TRY(sql_.one<Id>("SELECT ifnull(max(id), 0) FROM main.files"));
        auto files =
            TRY(sql_.all<Attachment>(fmt::format("SELECT id, key, name, size, created_at, {} AS thread_id, "
                                                 "{} AS note_id FROM theirs.files t ORDER BY id",
                                                 our_thread, our_note)));
        for (const auto& file : files) {
            auto row = TRY(bytes_of(file));
            if (auto why = unusable(file, row)) {
                added.left_out.push_back(fmt::format("{} ({})", file.name, *why));
                continue;
            }
            if (TRY(match_with_ours(file, *row, last_before)))
                continue;
            TRY(add_attachment(file, *row));
            ++added.files;
        }
        return {};
    }

    // The file's key has been renumbered; the path of its bytes has not.
    Result<std::optional<Id>> bytes_of(const Attachment& file) {
        auto renamed = their_folders_.find(file.key);
        auto folder = renamed == their_folders_.end() ? safe_key(file.key) : renamed->second;
        return sql_.find<Id>("SELECT rowid FROM theirs.bundle_files WHERE path = ?1",
                             fmt::format("files/{}/{}/{}", folder, file.id, file.name));
    }

    // Whether the file is attached here already. A record of it that has lost its bytes gets them back.
    Result<bool> match_with_ours(const Attachment& file, Id row, Id last_before) {
        auto alike = TRY(sql_.all<Attachment>(
            "SELECT * FROM main.files WHERE key = ?1 AND name = ?2 AND size = ?3 AND +id <= ?4", file.key,
            file.name, file.size, last_before));
        for (const auto& ours : alike) {
            auto place = paths_.attachment(ours);
            if (ours.created_at == file.created_at && claim(place)) {
                TRY(unpacker_.unpack(row, place));
                return true;
            }
        }
        for (const auto& ours : alike)
            if (TRY(TRY(StoredFile::open(sql_, row)).equals(paths_.attachment(ours), stop_)))
                return true;
        return false;
    }

    Result<> add_attachment(Attachment file, Id row) {
        file.id =
            TRY(sql_.insert("INSERT INTO main.files (key, name, size, created_at, thread_id, note_id) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                            file.key, file.name, file.size, file.created_at, file.thread_id, file.note_id));
        auto place = paths_.attachment(file);
        // An attach that was killed before its commit may have left a file under this id, which no row names.
        TRY(remove_path(folder_of(place)).context(folder_of(place).native()));
        return unpacker_.unpack(row, place);
    }

    Result<> restore_missing_files() {
        for (const auto& [row, name] :
             TRY(sql_.all<std::pair<Id, std::string>>("SELECT rowid, path FROM theirs.bundle_files"))) {
            if (auto place = place_of(name); place && claim(*place))
                TRY(unpacker_.unpack(row, *place));
        }
        return {};
    }

    // None for an attached file, and for a name that no export writes.
    std::optional<fs::path> place_of(std::string_view name) const {
        for (const auto& file : config_files(paths_))
            if (name == file.name)
                return file.place;
        auto parts = split(name, '/');
        if (!std::ranges::all_of(parts, is_plain_name))
            return std::nullopt;
        if (parts.size() == 2 && parts[0] == "photos")
            return paths_.photos_dir() / parts[1];
        if (parts.size() == 2 && parts[0] == "playbooks")
            return paths_.playbooks_dir() / parts[1];
        if (parts.size() > 2 && parts[0] == "research")
            return working_file(parts[1], std::span(parts).subspan(2));
        return std::nullopt;
    }

    std::optional<fs::path> working_file(std::string_view folder,
                                         std::span<const std::string_view> below) const {
        auto renamed = our_folders_.find(folder);
        auto place = paths_.research_root() / (renamed == our_folders_.end() ? folder : renamed->second);
        for (auto part : below) {
            // Agents make links in their folders, and those can lead anywhere.
            if (is_link(place))
                return std::nullopt;
            place /= part;
        }
        return place;
    }

    // Whether the place is empty and no other file of the bundle is going there.
    bool claim(const fs::path& place) {
        return !path_exists(place) && !is_link(place) && claimed_.insert(place).second;
    }

    Sql& sql_;
    const Paths& paths_;
    const std::stop_token& stop_;
    Unpacker& unpacker_;
    // The folders of the projects' own notes, which are named by the projects' ids.
    std::map<std::string, std::string, std::less<>> our_folders_; // by their folder
    std::map<std::string, std::string> their_folders_;            // by our key
    std::set<fs::path> claimed_;
};

} // namespace

Result<> merge_files(Sql& sql, const Paths& paths, const ProjectPairs& projects, Unpacker& unpacker,
                     Added& added, const std::stop_token& stop) {
    return FileMerge(sql, paths, projects, unpacker, stop).run(added);
}

} // namespace vesk_core::transfer
