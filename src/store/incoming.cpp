#include "store/incoming.hpp"

#include "store/file_checks.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk_core::files {
namespace {

// No home's folder has a name that begins with a dot.
fs::path incoming_folder(const Paths& paths) {
    return paths.files_root() / ".incoming";
}

bool is_named(const Descriptor& file, const fs::path& path) {
    struct stat opened {
    }, named{};
    return fstat(file.get(), &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Locked, so that no clearing takes it, where a file system has locks at all; and still under its name, which
// a clearing that locked it first has taken away.
bool is_ours(const Descriptor& file, const fs::path& path) {
    if (flock(file.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return false;
    return is_named(file, path);
}

} // namespace

Incoming::Incoming(Descriptor file, fs::path path, std::string name, std::uint64_t size, fs::path source)
    : file_(std::move(file)), path_(std::move(path)), name_(std::move(name)), size_(size),
      source_(std::move(source)) {}

Incoming::Incoming(Incoming&& other) noexcept
    : file_(std::move(other.file_)), path_(std::exchange(other.path_, {})), name_(std::move(other.name_)),
      size_(other.size_), source_(std::move(other.source_)) {}

Incoming::~Incoming() {
    if (!path_.empty())
        unlink(path_.c_str());
}

Result<Incoming> Incoming::create(const Paths& paths, std::string_view name, std::uint64_t size,
                                  const fs::path& source) {
    auto folder = incoming_folder(paths);
    TRY(create_folder(folder).context(folder.native()));
    clear_left_incoming(paths);
    // Another name is tried only when two processes chose the same, or a clearing took the file at once.
    constexpr int attempts = 10;
    for (int attempt = 1;; ++attempt) {
        auto path = folder / fmt::format(".{:08x}{:08x}.part", g_random_int(), g_random_int());
        auto opened = open_file(path, O_WRONLY | O_CREAT | O_EXCL);
        if (!opened && attempt < attempts && has_entry(path))
            continue;
        auto file = TRY(std::move(opened).context(path.native()));
        if (is_ours(file, path))
            return Incoming(std::move(file), path, std::string(name), size, source);
        if (attempt == attempts)
            return fail("{}: the copy was taken away as it was made", path.native());
    }
}

Result<Incoming> Incoming::copy(const Paths& paths, const fs::path& file, const std::stop_token& stop,
                                const Waiting& waiting) {
    auto checked = TRY(check_file(file));
    auto copied = [&]() -> Result<Incoming> {
        auto incoming = TRY(create(paths, checked.name, checked.size, file));
        TRY(incoming.fill_from(file, stop, waiting));
        return incoming;
    }();
    if (!copied)
        return fail("could not copy {}: {}", file.native(), copied.error());
    return copied;
}

Result<std::vector<Incoming>> Incoming::copy_all(const Paths& paths, const std::vector<fs::path>& files,
                                                 const std::stop_token& stop) {
    for (const auto& file : files)
        TRY(check_file(file));
    std::vector<Incoming> copies;
    for (const auto& file : files)
        copies.push_back(TRY(copy(paths, file, stop)));
    return copies;
}

Result<Incoming> Incoming::write(const Paths& paths, std::string_view name, std::string_view bytes) {
    auto incoming = TRY(create(paths, name, bytes.size(), {}));
    TRY(incoming.file_.write(bytes).context(incoming.path_.native()));
    TRY(incoming.synced());
    return incoming;
}

// One that is being written meanwhile is not stored at all, rather than stored short under the size it had.
Result<> Incoming::fill_from(const fs::path& file, const std::stop_token& stop, const Waiting& waiting) {
    auto from = TRY(open_to_read(file, stop, waiting));
    std::vector<char> buffer(128 * 1024);
    std::uint64_t copied = 0;
    while (auto count = TRY(from.read(buffer))) {
        copied += count;
        if (copied > size_)
            return fail("{}", changed_while_copied);
        TRY(file_.write({buffer.data(), count}).context(path_.native()));
    }
    if (copied != size_)
        return fail("{}", changed_while_copied);
    return synced();
}

// The bytes are on the disk before the file takes its name.
Result<> Incoming::synced() {
    if (fsync(file_.get()) != 0)
        return fail("{}: {}", path_.native(), system_failure().value());
    return {};
}

Result<> Incoming::place(const fs::path& target) {
    auto folder = folder_of(target);
    TRY(create_folder(folder));
    TRY(rename_path(path_, target));
    path_.clear();
    file_.close();
    // The new names are on the disk before the row that they go with.
    TRY(sync_path(folder));
    return sync_path(folder_of(folder));
}

void clear_left_incoming(const Paths& paths) {
    for (const auto& path : list_folder(incoming_folder(paths)).value_or(std::vector<fs::path>())) {
        auto file = open_file(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
        if (file && flock(file->get(), LOCK_EX | LOCK_NB) == 0 && is_named(*file, path))
            unlink(path.c_str());
    }
}

} // namespace vesk_core::files
