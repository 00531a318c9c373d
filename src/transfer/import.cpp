#include "transfer/import.hpp"

#include "model/research.hpp"
#include "transfer/export.hpp"
#include "transfer/merge.hpp"
#include "transfer/partial_file.hpp"

namespace vesk_core::transfer {
namespace {

Failure cannot_import(const fs::path& file, std::string_view error) {
    return fail("could not import {}: {}", file.native(), sqlite_description(error));
}

Result<> check_structure(Sql& copy, const fs::path& named, std::uint64_t size, const std::stop_token& stop) {
    // Once more, because the file that was inspected may have changed before it was copied.
    TRY(inspect(copy, named, size));
    Interruptible interruptible(copy, stop);
    if (TRY(copy.one<std::string>("PRAGMA integrity_check(1)")) != "ok")
        return fail("the file is damaged");
    // The copy is thrown away. Left to Db::open, this switch would wait until all of it is on the disk.
    return copy.script("PRAGMA synchronous = OFF; PRAGMA journal_mode = WAL");
}

// A record that cannot be read there would, once merged, make its whole home unreadable here.
Result<> check_records(Db& theirs, const std::stop_token& stop) {
    Interruptible interruptible(theirs.sql(), stop);
    auto reading = TRY(theirs.sql().begin_reading());
    TRY(theirs.projects());
    TRY(theirs.saved_searches_in(std::nullopt));
    for (const auto& key : TRY(theirs.sql().all<std::string>("SELECT key FROM research"))) {
        TRY(theirs.research(key));
        TRY(theirs.snapshots(key));
    }
    return {};
}

Result<> prepare(const PartialFile& copy, const fs::path& bundle, const std::stop_token& stop) {
    TRY(copy.copy_from(bundle, stop));
    std::error_code failed;
    auto size = fs::file_size(copy.path(), failed);
    if (failed)
        return fail("{}: {}", copy.path().native(), failed.message());
    auto sql = Sql::open(copy.path(), Sql::Access::read_write);
    if (!sql)
        return cannot_import(bundle, sql.error());
    TRY(prepare_copy(std::move(*sql), copy.path(), size, bundle, stop));
    return {};
}

Result<Added> attach_and_merge(Db& db, const Paths& paths, const fs::path& copy,
                               const std::stop_token& stop) {
    if (auto attached = db.sql().run("ATTACH DATABASE ?1 AS theirs", copy.native()); !attached)
        return cannot_import(copy, attached.error());
    ignore(db.sql().script("PRAGMA theirs.synchronous = OFF"));
    auto added = merge(db.sql(), paths, stop);
    auto detached = db.sql().script("DETACH DATABASE theirs");
    if (added)
        TRY(detached);
    return added;
}

} // namespace

Result<Db> prepare_copy(Sql copy, const fs::path& named, std::uint64_t size, const fs::path& bundle,
                        const std::stop_token& stop) {
    if (auto sound = check_structure(copy, named, size, stop); !sound)
        return cannot_import(bundle, sound.error());
    auto theirs = TRY(Db::init(std::move(copy)));
    if (auto sound = check_records(theirs, stop); !sound)
        return cannot_import(bundle, sound.error());
    return theirs;
}

Result<Summary> import_all(Guarded<Db>& db, const Paths& paths, const fs::path& bundle, Seconds now,
                           const std::stop_token& stop) {
    auto summary = TRY(inspect(bundle));
    auto copy_path = paths.data / "import.partial";
    if (PartialFile::would_delete(copy_path, bundle))
        return cannot_import(bundle, "Vesk uses that name while importing; rename the file first");
    PartialFile copy(copy_path);

    auto backups = paths.backups_dir();
    TRY(create_folder(backups).context(backups.native()));
    // An import that was killed may have left a copy half made, as large as all the data.
    PartialFile::clear_left(backups, "before-import-");
    auto before = backups / fmt::format("before-import-{}.vesk", now);
    summary.backup = TRY(export_all(db, paths, before, Configuration::included, now, stop)).path;

    TRY(prepare(copy, bundle, stop));
    summary.added = TRY(attach_and_merge(*db.lock(), paths, copy.path(), stop));
    return summary;
}

} // namespace vesk_core::transfer
