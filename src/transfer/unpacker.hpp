// Takes files out of the attached bundle. They gather in a folder of their own and get their names only when
// all are whole and on the disk, which also costs far less than syncing them one by one. Until they are kept,
// they go again, with the folders made for them: a merge that fails leaves the folders as they were.
#pragma once

#include "model/paths.hpp"
#include "support/sqlite.hpp"

namespace vesk_core::transfer {

class Unpacker {
public:
    // Clears away what an import that was killed left.
    Unpacker(Sql& sql, const Paths& paths, std::stop_token stop);
    Unpacker(const Unpacker&) = delete;
    Unpacker& operator=(const Unpacker&) = delete;
    ~Unpacker();

    // `row` is one of `bundle_files`.
    Result<> unpack(Id row, const fs::path& target);
    Result<> put_in_place();
    // Once the records that they belong to are committed.
    void keep();

private:
    struct Unpacked {
        fs::path file;
        fs::path target;
    };

    Sql& sql_;
    fs::path folder_;
    std::stop_token stop_;
    std::vector<Unpacked> unpacked_;
    std::vector<fs::path> placed_;
    std::vector<fs::path> made_; // folders
};

} // namespace vesk_core::transfer
