#include "transfer/backup.hpp"

#include "model/wording.hpp"
#include "transfer/partial_file.hpp"

#include <glib.h>
#include <sys/stat.h>

namespace vesk_core::backup {
namespace {

using transfer::PartialFile;

// A little less than a day, so that the hourly attempt does not drift later day by day.
constexpr Seconds due_after = Seconds{23} * 60 * 60;

bool is_date_stamp(std::string_view text) {
    return std::ranges::equal(text, std::string_view("0000-00-00"), [](char given, char shape) {
        return shape == '0' ? g_ascii_isdigit(given) : given == shape;
    });
}

// The date in the name of one of this computer's backups, also from under Vesk's former name.
OptionalText date_stamp(const fs::path& file, std::string_view computer) {
    auto stem = file.stem().native();
    for (auto product : word_list("vesk", "quendrix")) {
        auto prefix = fmt::format("{}-{}-", product, computer);
        if (file.extension() == fmt::format(".{}", product) && stem.starts_with(prefix) &&
            is_date_stamp(stem.substr(prefix.size())))
            return stem.substr(prefix.size());
    }
    return std::nullopt;
}

bool is_due(const std::vector<Backup>& backups, Seconds now) {
    return backups.empty() || now - backups.front().at >= due_after;
}

fs::path folder_above(const fs::path& folder) {
    return (folder.has_filename() ? folder : folder.parent_path()).parent_path();
}

// A folder that is not there yet is made by the next run, but not a whole path, nor where a link leads
// nowhere: made in place of a disk that is not mounted, it would protect nothing.
bool cannot_be_made(const fs::path& folder) {
    return !is_folder(folder) && (!is_folder(folder_above(folder)) || is_broken_link(folder));
}

// Also when a file has taken the folder's place.
bool is_missing(const fs::path& folder) {
    return cannot_be_made(folder) || (!is_folder(folder) && has_entry(folder));
}

// Only the last level.
Result<> ensure_folder(const fs::path& folder) {
    if (is_folder(folder))
        return {};
    if (cannot_be_made(folder))
        return fail("{} isn't there. If it's a cloud folder, check that the app that syncs it is running and "
                    "signed in.",
                    folder.native());
    auto what = fmt::format("could not make {}", folder.native());
    TRY(create_folder(folder).context(what));
    return sync_path(folder_above(folder)).context(what);
}

Result<> place(const PartialFile& bundle, const fs::path& target, const std::stop_token& stop) {
    if (rename_path(bundle.path(), target))
        return transfer::writing(target, sync_path(folder_of(target)));
    // The folder lies on another file system.
    auto copy = PartialFile::beside(target);
    TRY(copy.copy_from(bundle.path(), stop, target));
    return transfer::writing(target, copy.move_to(target));
}

// The new one is not always the first: a clock that was wrong leaves dates in the future.
void rotate(const Settings& settings, const fs::path& just_made) {
    auto backups = list(settings);
    for (auto index = std::max<std::uint64_t>(settings.keep, 1); index < backups.size(); ++index)
        if (backups[index].path != just_made)
            ignore(remove_path(backups[index].path));
}

} // namespace

std::string file_name(std::string_view computer, Seconds now) {
    return fmt::format("vesk-{}-{}.vesk", computer, research::date(now));
}

std::vector<Backup> list(const Settings& settings) {
    std::vector<Backup> backups;
    for (const auto& path : list_folder(settings.folder).value_or(std::vector<fs::path>())) {
        struct stat file {};
        if (date_stamp(path, settings.computer) && lstat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) &&
            file.st_mtime >= 0)
            backups.push_back({path, file.st_mtime, static_cast<std::uint64_t>(file.st_size)});
    }
    // Of one day's two, the one under the present name is the later.
    std::ranges::sort(backups, std::greater(), [&](const Backup& backup) {
        return std::pair(date_stamp(backup.path, settings.computer), backup.path);
    });
    return backups;
}

Result<Status> status(const Paths& paths, Seconds now) {
    Status status;
    status.settings = TRY(load(paths));
    if (status.settings) {
        status.missing = is_missing(status.settings->folder);
        status.backups = list(*status.settings);
        status.due = is_due(status.backups, now);
    }
    if (auto home = home_folder())
        status.suggestions = cloud_folders(*home);
    return status;
}

Result<transfer::Summary> run(Guarded<Db>& db, const Paths& paths, const Settings& settings, Seconds now,
                              const std::stop_token& stop) {
    TRY(ensure_folder(settings.folder));
    // Built here, so that a sync program does not upload it piece by piece.
    TRY(create_folder(paths.backups_dir()).context(paths.backups_dir().native()));
    PartialFile bundle(paths.backups_dir() / "automatic.vesk");
    auto summary =
        TRY(transfer::export_all(db, paths, bundle.path(), transfer::Configuration::left_out, now, stop));

    auto target = settings.folder / file_name(settings.computer, now);
    TRY(place(bundle, target, stop));
    rotate(settings, target);
    summary.path = lossy_utf8(target.native());
    return summary;
}

Result<std::optional<transfer::Summary>> run_if_due(Guarded<Db>& db, const Paths& paths, Seconds now,
                                                    const std::stop_token& stop) {
    auto settings = TRY(load(paths));
    if (!settings || !is_due(list(*settings), now))
        return std::nullopt;
    return TRY(run(db, paths, *settings, now, stop));
}

} // namespace vesk_core::backup
