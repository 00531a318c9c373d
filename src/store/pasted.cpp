/*
 * Writes pasted bytes to a folder under a name that no other file there has, and deletes the files
 * that have grown old. Names, empty data and size are checked before the disk is touched. The two
 * functions share nothing but the folder, so age is judged by each file's modification time.
 */
#include "store/pasted.hpp"

#include "store/file_checks.hpp"
#include "support/environment.hpp"
#include "support/text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk_core::files {
namespace {

constexpr Seconds one_day = 86400;

// Without slashes the name can't lead out of the folder, and without leading dots it isn't hidden:
// "../a.png" becomes "-a.png". A name of dots alone ends up empty, which save_pasted refuses.
std::string clean_name(std::string_view name) {
    auto cleaned = replace_all(replace_all(trim(name), "/", "-"), "\\", "-");
    return cleaned.erase(0, cleaned.find_first_not_of('.'));
}

// The number goes before the last extension: "a.tar.gz" becomes "a.tar 2.gz".
fs::path numbered(const fs::path& name, int number) {
    return number == 1 ? name.native()
                       : fmt::format("{} {}{}", name.stem().native(), number, name.extension().native());
}

} // namespace

Result<fs::path> save_pasted(const Paths& paths, std::string_view name, std::string_view bytes) {
    auto cleaned = clean_name(name);
    if (cleaned.empty() || cleaned.find('\0') != std::string::npos)
        return unusable_name(cleaned);
    if (bytes.empty())
        return fail("{} is empty; nothing was pasted", cleaned);
    TRY(check_size(cleaned, bytes.size()));
    auto folder = paths.pasted_dir();
    TRY(create_folder(folder).context(folder.native()));

    for (int number = 1;; ++number) {
        auto path = folder / numbered(cleaned, number);
        // Creating the file is what claims the name, so two pastes at once never share one.
        auto file = open_file(path, O_WRONLY | O_CREAT | O_EXCL);
        // Only a taken name leads to the next number. Any other failure to open is reported below,
        // so the loop doesn't run on.
        if (!file && path_exists(path))
            continue;
        auto written = file ? file->write(bytes) : Failure(file.error());
        // What did fit (on a full disk, all the space there was) is no paste.
        if (!written && file)
            unlink(path.c_str());
        TRY(std::move(written).context(path.native()));
        return path;
    }
}

void clear_old_pasted(const Paths& paths) {
    for (const auto& path : list_folder(paths.pasted_dir()).value_or(std::vector<fs::path>())) {
        struct stat status {};
        // lstat looks at a link itself, not at the file it points to.
        if (lstat(path.c_str(), &status) == 0 && unix_now() - status.st_mtime > one_day)
            unlink(path.c_str());
    }
}

} // namespace vesk_core::files
