// The bundle: all of a user's data in one SQLite file, as exports and backups write it. It is a copy of the
// database with two more tables: `bundle_meta`, and `bundle_files` with the files that lie beside it.
#pragma once

#include "model/paths.hpp"
#include "support/environment.hpp"
#include "support/sqlite.hpp"
#include "support/text.hpp"

namespace vesk_core::transfer {

// A bundle of a higher format is refused.
inline constexpr std::int64_t bundle_format = 1;

// What an import added. Records that it only brought up to date are not counted.
struct Added {
    std::uint64_t tracked = 0;
    std::uint64_t notes = 0;
    std::uint64_t links = 0;
    std::uint64_t files = 0;
    std::uint64_t saved_searches = 0;
    std::uint64_t questions = 0;
    std::uint64_t findings = 0;
    // Attached files that the bundle holds a record of but that could not be taken, each as its name and,
    // in parentheses, why.
    std::vector<std::string> left_out;

    VESK_RECORD(Added, tracked, notes, links, files, saved_searches, questions, findings, left_out)
    static constexpr auto left_out_when_empty = word_list("left_out");
};

// What a bundle holds.
struct Summary {
    std::string path;
    std::uint64_t bytes = 0;
    Seconds exported_at = 0;
    std::int64_t tracked = 0;
    std::int64_t notes = 0;
    std::int64_t saved_searches = 0;
    std::uint64_t photos = 0;
    std::uint64_t files = 0;
    std::uint64_t working_files = 0;
    std::vector<std::string> config; // settings files and playbooks
    std::optional<Added> added;      // after an import
    OptionalText backup;             // after an import: the copy of the data as it was before

    VESK_RECORD(Summary, path, bytes, exported_at, tracked, notes, saved_searches, photos, files,
                working_files, config, added, backup)
    static constexpr auto left_out_when_empty = word_list("added", "backup");
};

// A file's path inside a bundle, and its place on the disk.
struct CarriedFile {
    std::string name;
    fs::path place;
};

// "vesk-2026-01-01.vesk".
std::string default_file_name(Seconds now);
std::array<CarriedFile, 2> config_files(const Paths& paths);

// Decides whether this version can read the file, and counts what it holds. Nothing is written.
Result<Summary> inspect(const fs::path& path);
// The same of a bundle that is open already, `size` bytes long; `path` names it in messages.
Result<Summary> inspect(Sql& bundle, const fs::path& path, std::uint64_t size);

} // namespace vesk_core::transfer
