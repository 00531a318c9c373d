// Large files in the making. Unlike a PendingFile's, the name is always the same, so that the next attempt
// clears away the gigabytes that a killed one left.
#pragma once

#include "support/files.hpp"
#include "support/sqlite.hpp"

namespace vesk_core::transfer {

// How much of a file is in memory at a time.
inline constexpr std::size_t piece_size = 256 * 1024;

// Owns a name: the file there, and those that SQLite keeps beside it, are deleted at the start and the end.
class PartialFile {
public:
    explicit PartialFile(fs::path path);
    PartialFile(PartialFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    ~PartialFile();

    // The one in which `target` is prepared.
    static PartialFile beside(const fs::path& target);
    // Whether owning the name would delete that file.
    static bool would_delete(const fs::path& path, const fs::path& file);
    // Deletes those that were left in the folder for targets whose names begin so: a name that holds the time
    // is never used again.
    static void clear_left(const fs::path& folder, std::string_view prefix);

    const fs::path& path() const { return path_; }

    Result<Descriptor> create() const;
    // A failure says which of the two files it was: "could not read <source>: ..." or "could not write ...",
    // the second put down to `written`, the name that the file is for, when one is given.
    Result<> copy_from(const fs::path& source, const std::stop_token& stop,
                       const fs::path& written = {}) const;
    // The bytes are on the disk before the file takes the name, and the name is when this returns.
    Result<> move_to(const fs::path& target) const;

private:
    void remove() const;

    fs::path path_;
};

// The same result, an error reading "could not write <path>: <error>", also for one of the database's.
template <class T>
Result<T> writing(const fs::path& path, Result<T> result) {
    if (!result)
        return fail("could not write {}: {}", path.native(), sqlite_description(result.error()));
    return result;
}

} // namespace vesk_core::transfer
