// Files and folders. Errors are the system's text alone: `.context(path.native())` puts the path before it.
// Where <filesystem> is used directly, use the forms that take an error code; the others throw.
#pragma once

#include "support/descriptor.hpp"

#include <filesystem>
#include <functional>
#include <limits>
#include <stop_token>
#include <vector>

namespace vesk_core {

namespace fs = std::filesystem;

// Whether anything is there, following symbolic links.
bool path_exists(const fs::path& path);
// Whether nothing is there for certain, as opposed to something that cannot be looked at.
bool is_gone(const fs::path& path);
bool is_folder(const fs::path& path);
bool is_file(const fs::path& path);
// Whether the path lies in the folder, compared component by component and without resolving links.
bool is_inside(const fs::path& path, const fs::path& folder);
// "." for a bare name.
fs::path folder_of(const fs::path& file);
// For handing to a process that has another working folder.
fs::path absolute_path(const fs::path& path);

// Whether the name stands for one entry of the folder that it is joined to, and so cannot lead out of it: it
// is not empty, "." or "..", and holds no slash or NUL.
bool is_plain_name(std::string_view name);
// Whether a folder can hold an entry of this name: it is no longer than NAME_MAX bytes.
bool fits_a_folder(std::string_view name);

// Whether the name is taken, also by a link that leads nowhere.
bool has_entry(const fs::path& path);
// A link that leads nowhere, or round in a loop: to a disk that is not mounted, say.
bool is_broken_link(const fs::path& path);

// How much of a file is read into memory whole: settings files and playbooks are far smaller.
inline constexpr std::uint64_t most_text_bytes = 16 << 20;
inline constexpr std::uint64_t no_limit = std::numeric_limits<std::uint64_t>::max();

// A file that it makes is its owner's alone, whatever the umask: every file of Vesk's holds someone's data.
Result<Descriptor> open_file(const fs::path& path, int flags);
// Told once, as an open begins to wait for another program.
using Waiting = std::function<void()>;

// Only a regular file: anything else that a user or an agent put in its place fails with "Not a regular file"
// (a folder with "Is a directory"). It waits only for a file that another program holds a lease on, as file
// servers do, until the holder lets go or the kernel takes the lease away, or until `stop`.
Result<Descriptor> open_to_read(const fs::path& path, const std::stop_token& stop = {},
                                const Waiting& waiting = {});
// A file larger than `most` is refused before it is read, and one that grows beyond it as soon as it does.
Result<std::string> read_file(const fs::path& path, std::uint64_t most = no_limit);
// Fails on bytes that are not UTF-8.
Result<std::string> read_text_file(const fs::path& path, std::uint64_t most = most_text_bytes);
Result<bool> file_holds(const fs::path& path, std::string_view bytes);

// With every missing folder above it, each its owner's alone whatever the umask.
Result<> create_folder(const fs::path& folder);
// Takes away what others may do with a file or folder that was made open to them, as earlier versions made
// theirs.
void make_private(const fs::path& path);
// Every entry's path, in the byte order of the names.
Result<std::vector<fs::path>> list_folder(const fs::path& folder);
Result<> rename_path(const fs::path& from, const fs::path& to);
// A file, or a folder with all it holds. Nothing there is no error.
Result<> remove_path(const fs::path& path);
// Waits until the file's bytes, or the folder's entries, are on the disk.
Result<> sync_path(const fs::path& path);

// What a commit does with a file that is already under the name.
enum class Existing { replaced, kept };

// A file that appears under its name only when it is whole and on the disk. Until `commit` it has a name
// of its own ending in ".part", and without `commit` it is removed.
class PendingFile {
public:
    // Creates the folder too. A symbolic link stays one: the file that it leads to is replaced.
    static Result<PendingFile> create(const fs::path& target);

    PendingFile(PendingFile&& other) noexcept;
    ~PendingFile();

    Result<> write(std::string_view bytes) { return file_.write(bytes); }
    // A kept file is one that was there before or appeared meanwhile: the new one is then dropped.
    Result<> commit(Existing existing = Existing::replaced);
    const fs::path& temporary_path() const { return temporary_; }

private:
    PendingFile(Descriptor file, fs::path temporary, fs::path target);

    Descriptor file_;
    fs::path temporary_;
    fs::path target_;
};

// Each goes through a PendingFile.
Result<> write_file(const fs::path& path, std::string_view bytes);
Result<> copy_to_file(const fs::path& from, const fs::path& to);
// What a copy that must be of the file as it was measured fails with.
inline constexpr std::string_view changed_while_copied = "the file changed while it was being copied";
// Writes the file only where there is none, so that nothing that the user wrote meanwhile is lost.
Result<> write_new_file(const fs::path& path, std::string_view bytes);

} // namespace vesk_core
