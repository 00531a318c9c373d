#include "support/keeper_file.hpp"

#include "embedded/keeper.hpp"
#include "support/glib.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>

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

// Without a name from its first moment to its last, and opened again to be read only once it is whole: a
// file that is open for writing cannot be run.
Result<Descriptor> unnamed_in(const std::filesystem::path& folder, std::string_view bytes) {
    struct statvfs mounted {};
    if (statvfs(folder.c_str(), &mounted) == 0 && (mounted.f_flag & ST_NOEXEC) != 0)
        return fail("{} holds no programs", folder.native());
    Descriptor written(open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, owner_only));
    if (!written)
        return system_failure();
    TRY(write_all(written.get(), bytes));
    if (fchmod(written.get(), owner_only) != 0)
        return system_failure();
    auto path = fmt::format("/proc/self/fd/{}", written.get());
    Descriptor readable(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!readable)
        return system_failure();
    return readable;
}

} // namespace

Result<Descriptor> runnable() {
    auto ours = embedded::keeper::vesk_keeper();
    auto in_memory_file = in_memory(ours);
    if (in_memory_file)
        return in_memory_file;
    std::string tried;
    const char* runtime = g_get_user_runtime_dir();
    for (const char* folder : {runtime, g_get_user_cache_dir()}) {
        // Without XDG_RUNTIME_DIR, the runtime folder is the cache folder, which is tried once.
        if (folder != runtime && std::string_view(folder) == runtime)
            continue;
        auto file = unnamed_in(folder, ours);
        if (file)
            return file;
        tried += fmt::format("; {}: {}", folder, file.error());
    }
    return fail("the keeper can't be run from memory ({}){}", in_memory_file.error(), tried);
}

} // namespace vesk_core::keeper
