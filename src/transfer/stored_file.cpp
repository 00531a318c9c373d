/*
 * Copies files between the disk and rows of bundle_files through SQLite's incremental blob calls,
 * one piece at a time. add() inserts a row of zeros as long as the file is when opened, and
 * fill_from() overwrites them, since such calls can't change a blob's length. copy_to() and
 * equals() go through read(), which cuts the last piece to what is left. The Sql must outlive the
 * StoredFile, which keeps a pointer to it.
 */
#include "transfer/stored_file.hpp"

#include "support/tasks.hpp"
#include "transfer/partial_file.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace vesk_core::transfer {
namespace {

// Leaves the position at the start, so that reading begins with the first byte. A failed seek
// gives -1, which counts as size 0.
std::size_t size_of(const Descriptor& file) {
    auto size = lseek(file.get(), 0, SEEK_END);
    lseek(file.get(), 0, SEEK_SET);
    return std::max<off_t>(size, 0);
}

} // namespace

Result<> StoredFile::add(Sql& bundle, const fs::path& bundle_file, std::string_view name,
                         const fs::path& file, const std::stop_token& stop) {
    // An agent may be rewriting the file: the row has to be made anew when it turns out shorter.
    constexpr int attempts = 5;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // What is no longer a regular file, a pipe that an agent renamed over it say, is passed over.
        auto source = open_to_read(file);
        if (!source)
            return is_gone(file) || (path_exists(file) && !is_file(file))
                       ? Result<>()
                       : fail("{}: {}", file.native(), source.error());
        auto row = TRY(writing(bundle_file, bundle.insert("INSERT INTO bundle_files (path, data) VALUES "
                                                          "(?1, zeroblob(?2))",
                                                          name, size_of(*source))));
        if (TRY(TRY(writing(bundle_file, open(bundle, "main", row, Use::write)))
                    .fill_from(*source, file, bundle_file, stop)))
            return {};
        // A file that shrank from 100 bytes to 60 needs a new row of 60, and the old one, ending
        // in zeros, must not stay. One that grew is stored up to the size measured at its opening.
        TRY(writing(bundle_file, bundle.run("DELETE FROM bundle_files WHERE rowid = ?1", row)));
    }
    return fail("{}: the file keeps changing", file.native());
}

Result<StoredFile> StoredFile::open(Sql& sql, const char* schema, Id row, Use use) {
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(sql.handle(), schema, "bundle_files", "data", row, use == Use::write, &blob) !=
        SQLITE_OK)
        return sql.failure();
    return StoredFile(sql, blob);
}

Result<> StoredFile::copy_to(Descriptor& file, const fs::path& target, const std::stop_token& stop) {
    std::vector<char> buffer(std::min(size(), piece_size));
    // With pieces of 256 KiB, 600 KiB go out as 256, 256 and 88. An empty file never enters the
    // loop, whose step would be 0.
    for (std::size_t offset = 0; offset < size(); offset += buffer.size()) {
        if (stop.stop_requested())
            return stopped();
        TRY(file.write(TRY(read(offset, buffer))).context(target.native()));
    }
    return {};
}

Result<bool> StoredFile::equals(const fs::path& file, const std::stop_token& stop) {
    auto other = open_to_read(file);
    if (!other || size_of(*other) != size())
        return false;
    std::vector<char> theirs(std::min(size(), piece_size)), ours(theirs.size());
    for (std::size_t offset = 0; offset < size();) {
        if (stop.stop_requested())
            return stopped();
        auto count = other->read(ours).value_or(0);
        // A read from the disk may come back short, so the bundle is asked for just as many bytes.
        // An error counts as 0 bytes, and so as a difference.
        if (count == 0 || TRY(read(offset, {theirs.data(), count})) != std::string_view(ours.data(), count))
            return false;
        offset += count;
    }
    return true;
}

Result<std::string_view> StoredFile::read(std::size_t offset, std::span<char> buffer) {
    // The offset must not exceed size(), or the unsigned subtraction wraps. The view returned
    // points into the caller's buffer and holds until that is filled again.
    auto count = std::min(buffer.size(), size() - offset);
    if (sqlite3_blob_read(blob_.get(), buffer.data(), static_cast<int>(count), static_cast<int>(offset)) !=
        SQLITE_OK)
        return sql_->failure();
    return std::string_view(buffer.data(), count);
}

Result<bool> StoredFile::fill_from(Descriptor& source, const fs::path& file, const fs::path& bundle_file,
                                   const std::stop_token& stop) {
    std::vector<char> buffer(std::min(size(), piece_size));
    for (std::size_t offset = 0; offset < size();) {
        // Never asks for more than the row still has room for: a write past the end of a blob
        // fails.
        auto wanted = std::min(buffer.size(), size() - offset);
        auto count = TRY(source.read({buffer.data(), wanted}, stop).context(file.native()));
        if (count == 0)
            return false;
        if (sqlite3_blob_write(blob_.get(), buffer.data(), static_cast<int>(count),
                               static_cast<int>(offset)) != SQLITE_OK)
            return writing<bool>(bundle_file, sql_->failure());
        offset += count;
    }
    return true;
}

} // namespace vesk_core::transfer
