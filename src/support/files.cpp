/*
 * Reads, lists, creates and replaces files, handing errors back as values. Content is read through
 * open_to_read, which accepts regular files alone, and in pieces that are counted against a limit.
 * New content goes through PendingFile: it is written to a temporary file beside the target,
 * synced, given its real name, and then the folder is synced. That order must be kept, since the
 * name must not lead to bytes that are not yet on the disk.
 */
#include "support/files.hpp"

#include "support/tasks.hpp"
#include "support/text.hpp"

#include <fcntl.h>
#include <glib.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace vesk_core {
namespace {

Result<> checked(const std::error_code& error) {
    if (error)
        return Failure(error.message());
    return {};
}

// The system would act on the part before the NUL, which is another path.
Result<> refuse_nul(const fs::path& path) {
    if (path.native().find('\0') != std::string::npos)
        return fail("the path holds a NUL character");
    return {};
}

Failure larger_than(std::uint64_t most) {
    return fail("the file is larger than {} MB", most >> 20);
}

// Reads no more than a piece beyond `most`.
template <class Consume>
Result<> read_pieces(const fs::path& path, std::uint64_t most, Consume&& consume) {
    auto file = TRY(open_to_read(path));
    struct stat status {};
    if (fstat(file.get(), &status) != 0)
        return system_failure();
    // This size is only a first check: the file may grow while it is read, and some files, such as
    // those in /proc, report 0. The running total below catches both.
    if (static_cast<std::uint64_t>(status.st_size) > most)
        return larger_than(most);
    std::vector<char> buffer(128 * 1024);
    std::uint64_t total = 0;
    while (auto count = TRY(file.read(buffer))) {
        total += count;
        // Checked before the piece is passed on, so the consumer gets no byte beyond the limit.
        if (total > most)
            return larger_than(most);
        TRY(consume(std::string_view(buffer.data(), count)));
    }
    return {};
}

// Also follows a link to a file that does not exist yet.
fs::path follow_links(fs::path path) {
    constexpr int most_links = 40;
    std::error_code error;
    // A relative link counts from the folder it lies in, and an absolute one replaces the whole
    // path: /a/link leading to b/c gives /a/b/c, and leading to /x gives /x. The limit ends a loop
    // of links.
    for (int count = 0; count < most_links && fs::is_symlink(path, error); ++count)
        path = path.parent_path() / fs::read_symlink(path, error);
    return path;
}

} // namespace

bool path_exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

bool is_gone(const fs::path& path) {
    std::error_code error;
    // A loop of links can lead to nothing, so it counts as gone. A folder that may not be searched
    // gives another type, and the answer is false.
    return fs::status(path, error).type() == fs::file_type::not_found ||
           error == std::errc::too_many_symbolic_link_levels;
}

bool is_folder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool is_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool is_inside(const fs::path& path, const fs::path& folder) {
    auto relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    // Within /a, the path /a/b gives "b" and /a itself gives ".", so both are inside; /ab gives
    // "../ab" and is not. The result is empty when one path is absolute and the other relative.
    return !relative.empty() && *relative.begin() != "..";
}

fs::path folder_of(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : ".";
}

fs::path absolute_path(const fs::path& path) {
    std::error_code error;
    auto absolute = fs::absolute(path, error);
    return error ? path : absolute;
}

bool is_plain_name(std::string_view name) {
    using namespace std::literals;
    // The sv suffix keeps the NUL in the set of characters; a plain literal would end before it.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\0"sv) == name.npos;
}

bool fits_a_folder(std::string_view name) {
    return name.size() <= NAME_MAX;
}

bool has_entry(const fs::path& path) {
    std::error_code error;
    // Looks at the link itself, so one that leads nowhere still counts. An entry that cannot be
    // looked at gives false.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

bool is_broken_link(const fs::path& path) {
    std::error_code error;
    return fs::is_symlink(path, error) && !path_exists(path);
}

Result<Descriptor> open_file(const fs::path& path, int flags) {
    TRY(refuse_nul(path));
    // The mode matters only when the flags create the file. O_CLOEXEC keeps the descriptor from
    // programs that this process starts. Callers look at errno after a failure, so nothing that
    // changes it may follow the open.
    Descriptor file(open(path.c_str(), flags | O_CLOEXEC, 0600));
    if (!file)
        return system_failure();
    return file;
}

// Another process's lease on a file, a file server's say, keeps an open waiting until the holder lets go, or
// for the kernel's lease-break time. The open is tried again meanwhile rather than left to wait, so that a
// stop is heard. Only a regular file can have a lease, and it is opened by way of the one found, whatever
// takes its name meanwhile.
Result<Descriptor> open_leased(const fs::path& path, const std::stop_token& stop, const Waiting& waiting) {
    constexpr std::chrono::milliseconds pause{100};
    // O_PATH only takes hold of the file without opening it for reading, so a lease does not stand
    // in the way.
    auto found = TRY(open_file(path, O_PATH));
    struct stat status {};
    if (fstat(found.get(), &status) != 0)
        return system_failure();
    if (!S_ISREG(status.st_mode))
        return fail("Not a regular file");
    auto by_way_of_found = fmt::format("/proc/self/fd/{}", found.get());
    // The first refusal tells `waiting`, and later rounds stay silent. Any result other than
    // EWOULDBLOCK, good or bad, ends the loop.
    for (bool told = false;; told = true) {
        auto opened = open_file(by_way_of_found, O_RDONLY | O_NONBLOCK);
        if (opened || errno != EWOULDBLOCK)
            return opened;
        if (!told && waiting)
            waiting();
        if (!sleep_for(pause, stop))
            return fail("another program holds the file");
    }
}

// Opening a pipe waits for a writer, and reading one or a device need never end.
Result<Descriptor> open_to_read(const fs::path& path, const std::stop_token& stop, const Waiting& waiting) {
    // With O_NONBLOCK a pipe without a writer opens at once and is refused below, and a leased
    // file fails with EWOULDBLOCK instead of blocking.
    auto opened = open_file(path, O_RDONLY | O_NONBLOCK);
    if (!opened && errno == EWOULDBLOCK)
        opened = open_leased(path, stop, waiting);
    auto file = TRY(std::move(opened));
    struct stat status {};
    if (fstat(file.get(), &status) != 0)
        return system_failure();
    // Opening a folder for reading succeeds, so the error that reading it would give is set by
    // hand.
    if (S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return system_failure();
    }
    if (!S_ISREG(status.st_mode))
        return fail("Not a regular file");
    // The flag was needed for the open alone; the caller gets an ordinary blocking descriptor.
    fcntl(file.get(), F_SETFL, fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    return file;
}

Result<std::string> read_file(const fs::path& path, std::uint64_t most) {
    std::string bytes;
    TRY(read_pieces(path, most, [&](std::string_view piece) {
        bytes += piece;
        return Result<>();
    }));
    return bytes;
}

Result<std::string> read_text_file(const fs::path& path, std::uint64_t most) {
    auto text = TRY(read_file(path, most));
    if (!is_utf8(text))
        return fail("the file is not valid UTF-8");
    return text;
}

Result<bool> file_holds(const fs::path& path, std::string_view bytes) {
    bool same = true;
    TRY(read_pieces(path, no_limit, [&](std::string_view piece) {
        // Each piece must match the front of what is left. For a file "ab" and bytes "abc", "c" is
        // left over and the answer is false; a file longer than the bytes fails here.
        same = same && bytes.starts_with(piece);
        bytes.remove_prefix(same ? piece.size() : 0);
        return Result<>();
    }));
    return same && bytes.empty();
}

Result<> create_folder(const fs::path& folder) {
    TRY(refuse_nul(folder));
    if (is_folder(folder))
        return {};
    // Goes up until it meets a folder that exists. The comparison ends the climb at the root,
    // which is its own parent.
    if (auto above = folder.parent_path(); !above.empty() && above != folder)
        TRY(create_folder(above));
    // Made by another process meanwhile, that is fine too.
    if (mkdir(folder.c_str(), 0700) != 0 && !(errno == EEXIST && is_folder(folder)))
        return system_failure();
    return {};
}

void make_private(const fs::path& path) {
    struct stat status {};
    // Keeps the owner's rights and the special bits: 0644 becomes 0600 and 0755 becomes 0700.
    if (stat(path.c_str(), &status) == 0 && (status.st_mode & 077) != 0)
        chmod(path.c_str(), status.st_mode & 07700);
}

Result<std::vector<fs::path>> list_folder(const fs::path& folder) {
    std::vector<fs::path> paths;
    std::error_code error;
    // The increment that takes an error code is used because ++ would throw. A failure midway ends
    // the loop and is reported below, so a partial list is not returned.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        paths.push_back(entry->path());
    TRY(checked(error));
    std::ranges::sort(paths);
    return paths;
}

Result<> rename_path(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    return checked(error);
}

Result<> remove_path(const fs::path& path) {
    TRY(refuse_nul(path));
    std::error_code error;
    // A symbolic link is removed itself, not what it leads to.
    fs::remove_all(path, error);
    return checked(error);
}

Result<> sync_path(const fs::path& path) {
    // Not open_to_read, which refuses folders.
    auto file = TRY(open_file(path, O_RDONLY));
    // Some network and FUSE file systems cannot sync a folder.
    if (fsync(file.get()) != 0 && errno != EINVAL && errno != ENOTSUP)
        return system_failure();
    return {};
}

PendingFile::PendingFile(Descriptor file, fs::path temporary, fs::path target)
    : file_(std::move(file)), temporary_(std::move(temporary)), target_(std::move(target)) {}

// The name is emptied in the moved-from object, so that its destructor does not remove the file.
PendingFile::PendingFile(PendingFile&& other) noexcept
    : PendingFile(std::move(other.file_), std::exchange(other.temporary_, {}), std::move(other.target_)) {}

PendingFile::~PendingFile() {
    // The name is empty after a commit or a move; otherwise the file was abandoned.
    if (!temporary_.empty())
        unlink(temporary_.c_str());
}

Result<PendingFile> PendingFile::create(const fs::path& target) {
    TRY(refuse_nul(target));
    auto real_target = follow_links(target);
    // The temporary file lies in the real target's folder, so that the rename or link stays within
    // one file system.
    auto folder = folder_of(real_target);
    TRY(create_folder(folder));
    // Not built from the target's name, which may already be as long as a name can be.
    auto temporary = folder / fmt::format(".{:08x}{:08x}.part", g_random_int(), g_random_int());
    // O_EXCL makes a name that is already taken an error, rather than writing into someone else's
    // file.
    auto file = TRY(open_file(temporary, O_WRONLY | O_CREAT | O_EXCL));
    return PendingFile(std::move(file), temporary, real_target);
}

Result<> PendingFile::commit(Existing existing) {
    // The bytes must be on the disk before the name changes, or a crash could leave the name on an
    // incomplete file.
    if (fsync(file_.get()) != 0)
        return system_failure();
    file_.close();
    if (existing == Existing::replaced) {
        TRY(rename_path(temporary_, target_));
    } else {
        // Unlike a rename, a link never takes the place of another file.
        if (link(temporary_.c_str(), target_.c_str()) != 0 && errno != EEXIST)
            return system_failure();
        // After a link the file has two names, and this takes away the temporary one. Where the
        // target already existed, it drops the new file.
        TRY(remove_path(temporary_));
    }
    // From here the destructor has nothing to remove. If the sync below fails, the caller gets an
    // error although the target is already in place.
    temporary_.clear();
    return sync_path(folder_of(target_));
}

// A failure before the rename leaves the old file as it was, and the destructor removes the
// temporary one.
Result<> write_file(const fs::path& path, std::string_view bytes) {
    auto file = TRY(PendingFile::create(path));
    TRY(file.write(bytes));
    return file.commit();
}

Result<> write_new_file(const fs::path& path, std::string_view bytes) {
    auto file = TRY(PendingFile::create(path));
    TRY(file.write(bytes));
    return file.commit(Existing::kept);
}

Result<> copy_to_file(const fs::path& from, const fs::path& to) {
    auto file = TRY(PendingFile::create(to));
    // Each piece is written as it is read, so the file is not held in memory whole.
    TRY(read_pieces(from, no_limit, [&](std::string_view piece) { return file.write(piece); }));
    return file.commit();
}

} // namespace vesk_core
