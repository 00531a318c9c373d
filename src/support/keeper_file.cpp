#include "support/keeper_file.hpp"

#include "embedded/keeper.hpp"
#include "support/files.hpp"

#include <sys/stat.h>

namespace vesk_core::keeper {
namespace {

constexpr mode_t runnable = 0755;
constexpr mode_t anyone_runs = S_IXUSR | S_IXGRP | S_IXOTH;

// Sizes first: a keeper of another build almost always has another, and then nothing is read. One that
// lost its mode is not ours either: it would not run.
bool is_ours(const fs::path& file, std::string_view ours) {
    struct stat found {};
    return stat(file.c_str(), &found) == 0 && S_ISREG(found.st_mode) &&
           (found.st_mode & anyone_runs) == anyone_runs &&
           static_cast<std::size_t>(found.st_size) == ours.size() && file_holds(file, ours).value_or(false);
}

// Under a name of its own until it is whole: whoever runs it meanwhile runs the one that was there. Of two
// processes doing this at once, the later rename puts the same bytes in place.
Result<> write_runnable(const fs::path& file, std::string_view bytes) {
    auto pending = TRY(PendingFile::create(file));
    TRY(pending.write(bytes));
    if (chmod(pending.temporary_path().c_str(), runnable) != 0)
        return system_failure();
    return pending.commit();
}

} // namespace

Result<fs::path> install(const fs::path& folder) {
    auto file = folder / program_name;
    auto ours = embedded::keeper::vesk_keeper();
    if (is_ours(file, ours))
        return file;
    bool missing = is_gone(file);
    if (auto written = write_runnable(file, ours); !written)
        return missing ? fail("{} is missing and can't be written: {}", file.native(), written.error())
                       : fail("{} is another version's and can't be replaced: {}", file.native(),
                              written.error());
    return file;
}

Result<fs::path> path() {
    // Once: what is there stays for as long as we run, and asking costs a read of the whole file.
    static const Result<fs::path> installed = []() -> Result<fs::path> {
        std::error_code error;
        auto own = fs::read_symlink("/proc/self/exe", error);
        if (error)
            return fail("can't find the app's own path: {}", error.message());
        // The folder stays when the executable itself was replaced, as after an update.
        return install(own.parent_path());
    }();
    return installed;
}

} // namespace vesk_core::keeper
