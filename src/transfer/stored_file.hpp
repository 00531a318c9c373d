// One row of `bundle_files`. Its bytes pass in and out in pieces, so a file may be larger than memory.
#pragma once

#include "support/files.hpp"
#include "support/sqlite.hpp"

namespace vesk_core::transfer {

class StoredFile {
public:
    // Adds the file on the disk under that name. One that is no longer there, or no longer a regular file, is
    // left out. Errors of reading name the file, and those of writing the bundle, `bundle_file`.
    static Result<> add(Sql& bundle, const fs::path& bundle_file, std::string_view name, const fs::path& file,
                        const std::stop_token& stop);

    // Of the bundle that is attached as `theirs`.
    static Result<StoredFile> open(Sql& sql, Id row) { return open(sql, "theirs", row, Use::read); }

    // Errors of writing are put down to `target`, the place where the file is going.
    Result<> copy_to(Descriptor& file, const fs::path& target, const std::stop_token& stop);
    // False also when the file cannot be read.
    Result<bool> equals(const fs::path& file, const std::stop_token& stop);

private:
    enum class Use { read, write };

    StoredFile(Sql& sql, sqlite3_blob* blob) : sql_(&sql), blob_(blob) {}
    static Result<StoredFile> open(Sql& sql, const char* schema, Id row, Use use);

    std::size_t size() const { return sqlite3_blob_bytes(blob_.get()); }
    Result<std::string_view> read(std::size_t offset, std::span<char> buffer);
    // False when the file ended early.
    Result<bool> fill_from(Descriptor& source, const fs::path& file, const fs::path& bundle_file,
                           const std::stop_token& stop);

    Sql* sql_;
    Owned<sqlite3_blob, sqlite3_blob_close> blob_;
};

} // namespace vesk_core::transfer
