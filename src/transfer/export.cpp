#include "transfer/export.hpp"

#include "model/research.hpp"
#include "model/version.hpp"
#include "transfer/partial_file.hpp"
#include "transfer/stored_file.hpp"

namespace vesk_core::transfer {
namespace {

// A copy that fails is thrown away, and one that succeeds is synced once, so it needs no journal on the disk.
// The cache is large enough for most files to reach the disk once, not first as zeros.
constexpr const char* bundle_tables = R"(
    PRAGMA journal_mode = MEMORY;
    PRAGMA synchronous = OFF;
    PRAGMA cache_size = -16384;
    CREATE TABLE bundle_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
    CREATE TABLE bundle_files (path TEXT PRIMARY KEY, data BLOB NOT NULL);
)";

Result<> snapshot(Db& db, const PartialFile& copy, const std::stop_token& stop) {
    // SQLite fills an empty file, which keeps the permissions that it was made with.
    TRY(copy.create());
    // This is for the copy only. SQLite reads and writes a file's bytes page by page.
    TRY(db.sql().script("PRAGMA page_size = 16384"));
    Interruptible interruptible(db.sql(), stop);
    return db.sql().run("VACUUM INTO ?1", copy.path().native());
}

// Errors of reading a file name it; those of writing the copy, on a full disk say, name the copy.
Result<> add_files(const fs::path& copy, const Paths& paths, Configuration configuration, Seconds now,
                   const std::stop_token& stop) {
    auto bundle = TRY(writing(copy, Sql::open(copy, Sql::Access::read_write)));
    // Listed after the copy was made, so that every attachment that it names is found.
    auto files = TRY(carried_files(paths, configuration));
    std::ranges::move(
        attached_files(paths, TRY(writing(copy, bundle.all<Attachment>("SELECT * FROM files")))),
        std::back_inserter(files));
    TRY(writing(copy, bundle.script(bundle_tables)));
    auto transaction = TRY(writing(copy, bundle.begin()));
    TRY(writing(copy, bundle.run("INSERT INTO bundle_meta VALUES ('format', ?1), ('exported_at', ?2), "
                                 "('app_version', ?3)",
                                 bundle_format, now, core_version)));
    for (const auto& file : files)
        TRY(StoredFile::add(bundle, copy, file.name, file.place, stop));
    return writing(copy, transaction.commit());
}

} // namespace

Result<Summary> export_all(Guarded<Db>& db, const Paths& paths, const fs::path& target,
                           Configuration configuration, Seconds now, const std::stop_token& stop) {
    auto copy = PartialFile::beside(target);
    TRY(writing(copy.path(), snapshot(*db.lock(), copy, stop)));
    TRY(add_files(copy.path(), paths, configuration, now, stop));
    TRY(writing(target, copy.move_to(target)));
    return inspect(target);
}

} // namespace vesk_core::transfer
