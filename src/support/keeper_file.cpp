#include "support/keeper_file.hpp"

#include "embedded/keeper.hpp"
#include "support/glib.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace vesk_core::keeper {
namespace {

constexpr mode_t owner_only = 0700;

Result<> write_all(int file, std::string_view bytes) {
    while (!bytes.empty()) {
        auto count = ::write(file, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return system_failure();
        bytes.remove_prefix(count);
    }
    return {};
}

// Sealed, it can be changed by no one, ourselves included. A kernel that does not know MFD_EXEC makes
// every memory file runnable; one that refuses runnable ones says so with EACCES.
Result<Descriptor> in_memory(std::string_view bytes) {
    constexpr unsigned exec = 0x10; // MFD_EXEC, missing from older headers
    int file = memfd_create(program_name, MFD_CLOEXEC | MFD_ALLOW_SEALING | exec);
    if (file < 0 && errno == EINVAL)
        file = memfd_create(program_name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file < 0)
        return system_failure();
    Descriptor owned(file);
    TRY(write_all(file, bytes));
    if (fcntl(file, F_ADD_SEALS, F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) != 0)
        return system_failure();
    return owned;
}

// Ours alone: no link, owned by us, and neither readable nor writable by others.
bool is_private(int file) {
    struct stat found {};
    return fstat(file, &found) == 0 && found.st_uid == geteuid() && (found.st_mode & 077) == 0;
}

Result<bool> holds(int file, std::string_view bytes) {
    struct stat found {};
    if (fstat(file, &found) != 0)
        return system_failure();
    if (!S_ISREG(found.st_mode) || (found.st_mode & 07777) != owner_only ||
        static_cast<std::size_t>(found.st_size) != bytes.size())
        return false;
    std::string read_back(bytes.size(), '\0');
    for (std::size_t done = 0; done < read_back.size();) {
        auto count = pread(file, read_back.data() + done, read_back.size() - done, static_cast<off_t>(done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return count < 0 ? Result<bool>(system_failure()) : false;
        done += count;
    }
    return read_back == bytes;
}

Descriptor open_kept(int folder) {
    return Descriptor(openat(folder, program_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
}

// Under a name of its own until it is whole: whoever runs it meanwhile runs the one that was there. A
// rename puts the file in place of a link at the name, never where the link leads.
Result<> write_kept(int folder, std::string_view bytes) {
    static std::atomic<unsigned> written = 0;
    auto temporary = fmt::format(".{}-{}-{}", program_name, getpid(), ++written);
    Descriptor file(
        openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, owner_only));
    if (!file)
        return system_failure();
    auto whole = write_all(file.get(), bytes);
    if (whole && fchmod(file.get(), owner_only) != 0)
        whole = system_failure();
    if (whole && renameat(folder, temporary.c_str(), folder, program_name) != 0)
        whole = system_failure();
    if (!whole)
        unlinkat(folder, temporary.c_str(), 0);
    return whole;
}

} // namespace

Result<Descriptor> install(const std::filesystem::path& folder) {
    auto file = folder / program_name;
    auto ours = embedded::keeper::vesk_keeper();
    Descriptor place(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!place)
        return fail("{}: {}", folder.native(), system_failure().value());
    if (!is_private(place.get()))
        return fail("{} is open to other users", folder.native());
    if (auto kept = open_kept(place.get()); kept && TRY(holds(kept.get(), ours)))
        return kept;
    if (auto written = write_kept(place.get(), ours); !written)
        return fail("{} can't be written: {}", file.native(), written.error());
    auto kept = open_kept(place.get());
    // Another process of ours may have put its own in place meanwhile, as the same user can.
    if (!kept || !TRY(holds(kept.get(), ours)))
        return fail("{} was changed as it was written", file.native());
    return kept;
}

Result<Runnable> runnable() {
    // Made once, and kept for the life of the process.
    static const Result<Descriptor> in_memory_once = in_memory(embedded::keeper::vesk_keeper());
    if (in_memory_once)
        return Runnable{.descriptor = in_memory_once->get()};
    auto folder = std::filesystem::path(g_get_user_runtime_dir()) / "vesk";
    if (mkdir(folder.c_str(), owner_only) != 0 && errno != EEXIST)
        return fail("{}: {}", folder.native(), system_failure().value());
    Runnable kept{.owned = TRY(install(folder))};
    kept.descriptor = kept.owned.get();
    return kept;
}

} // namespace vesk_core::keeper
