// One user's computer, with all that an export has to carry, and a way to compare two of them.
#pragma once

#include "harness/expect.hpp"
#include "harness/temp_dir.hpp"
#include "model/research.hpp"
#include "transfer/backup.hpp"
#include "transfer/import.hpp"

namespace vesk_core {

// 2026-01-01, at noon.
inline constexpr Seconds today = 1'767'268'800;
inline constexpr Seconds day = 86'400;

using Lines = std::vector<std::string>;

struct Computer {
    TempDir folder;
    Paths paths{folder / "config", folder / "data"};
    Guarded<Db> db{must(Db::open(paths.database()))};

    // A project with a home, a record of every kind and a file in every folder, all marked with the name.
    void fill(const std::string& name, Seconds now);
    Attachment attach(std::string_view key, std::string_view name, std::string_view bytes, Seconds now);
    void run(const std::string& statements);
    Lines query(const std::string& statement);

    // Gives the bundle's path.
    fs::path export_all();
    transfer::Added import_from(const fs::path& bundle);

    // Every column of every row, with ids replaced by what they stand for.
    Lines records();
    // The records, and the bytes of every file that belongs in an export.
    Lines content();
};

// Bytes of every value, which differ from place to place and from seed to seed.
std::string noise(std::size_t size, unsigned seed = 1);
// The paths of all files below the folder, relative to it.
Lines files_below(const fs::path& folder);
// Runs statements on a bundle with the stock sqlite3 tool, and gives what it prints.
std::string sqlite3_tool(const fs::path& file, const std::string& statements);

} // namespace vesk_core
