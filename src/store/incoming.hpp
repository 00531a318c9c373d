// Files on their way into a home. Their bytes are copied in first, to a folder of their own beside the homes'
// and without the database, since a file that another program holds can keep its reader waiting; each then
// takes its place in the transaction that writes its row. So at any moment, that of a crash too, an attached
// file is there whole with its row or not at all.
#pragma once

#include "model/paths.hpp"

namespace vesk_core::files {

class Incoming {
public:
    // A file from disk, checked as `check_file` does, and copied only as it was when it was checked. Errors
    // of the copy read "could not copy {file}: ...". A file that another program holds is waited for, until
    // `stop`, and `waiting` is told when that begins.
    static Result<Incoming> copy(const Paths& paths, const fs::path& file, const std::stop_token& stop = {},
                                 const Waiting& waiting = {});
    // Checks them all before the first is copied.
    static Result<std::vector<Incoming>> copy_all(const Paths& paths, const std::vector<fs::path>& files,
                                                  const std::stop_token& stop = {});
    // Errors name the copy.
    static Result<Incoming> write(const Paths& paths, std::string_view name, std::string_view bytes);

    Incoming(Incoming&& other) noexcept;
    ~Incoming();

    const std::string& name() const { return name_; }
    std::uint64_t size() const { return size_; }
    // The file that was copied; empty for bytes.
    const fs::path& source() const { return source_; }

    // Moves it to its name, in a folder that is made for it.
    Result<> place(const fs::path& target);

private:
    Incoming(Descriptor file, fs::path path, std::string name, std::uint64_t size, fs::path source);
    static Result<Incoming> create(const Paths& paths, std::string_view name, std::uint64_t size,
                                   const fs::path& source);
    Result<> fill_from(const fs::path& file, const std::stop_token& stop, const Waiting& waiting);
    Result<> synced();

    Descriptor file_; // locked for as long as the copy is on its way
    fs::path path_;   // empty once it has its place
    std::string name_;
    std::uint64_t size_;
    fs::path source_;
};

// Deletes the copies of processes that ended before they placed them. Those of a process that is still
// copying are locked, and stay.
void clear_left_incoming(const Paths& paths);

} // namespace vesk_core::files
