// A bundle, sound or damaged, taken in as an import takes it, all in memory: its copy is checked, brought to
// this version's schema and merged into a user's data. Real bundles to start from are exported at the start
// into the first corpus folder.
#include "fuzz/fuzzer.hpp"
#include "fuzz/sqlite_memory.hpp"
#include "harness/temp_dir.hpp"
#include "model/research.hpp"
#include "transfer/export.hpp"
#include "transfer/import.hpp"
#include "transfer/merge.hpp"

#include <sqlite3.h>

#include <cstring>
#include <fstream>
#include <set>

namespace vesk_core {
namespace {

struct Home {
    TempDir folder;
    Paths paths{folder.path(), folder.path()};
    Guarded<Db> db{Db::open(paths.database()).take()};
};

Result<> fill(Db& db, const Paths& paths) {
    auto project = TRY(db.create_project("Search", Side::buying, 1)).id;
    auto key = TRY(db.add_typed_home(project, {.address = "12 Elm St", .zip = "55401", .price = 1}, 1));
    auto post = TRY(db.add_post(key, {}, "Hello", "you", 1));
    TRY(db.attach_bytes(paths, key, {post.thread_id, post.id}, "deed.pdf", "bytes", 1));
    TRY(db.add_link_in(key, post.thread_id, "https://a.example", {}, 1));
    TRY(db.add_question(key, "Why?", {}, "you", 1));
    TRY(db.update_finding(TRY(db.record_finding(key, {"hoa", "low", "Dues"}, "you", 1)).id, {"high"}, "you",
                          2));
    TRY(db.start_run(key, {.agent = "claude", .thread = post.thread_id}, 1));
    TRY(db.save_search("Near", {.zip = "55401"}, project, 1));
    return write_file(paths.research_dir(key) / "plan.json", "{}");
}

// Written with pages of 1 KiB in place of 16: the same records in a tenth of the bytes, which the fuzzer
// copies and changes at every run.
Result<std::string> exported(Home& home) {
    auto bundle = home.folder / "exported.vesk";
    TRY(transfer::export_all(home.db, home.paths, bundle, transfer::Configuration::included, 1));
    TRY(TRY(Sql::open(bundle, Sql::Access::read_write)).script("PRAGMA page_size = 1024; VACUUM"));
    auto bytes = TRY(read_file(bundle));
    TRY(remove_path(bundle));
    return bytes;
}

void succeed(const Result<>& done) {
    if (!done)
        std::abort();
}

// Puts a copy of the bytes in place of a database of the connection; SQLite may grow it.
void load(Sql& sql, const char* schema, std::string_view bytes) {
    if (bytes.empty())
        return;
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
    std::memcpy(copy, bytes.data(), bytes.size());
    // Memory holds no write-ahead log, and SQLite refuses a header that asks for one; a file needs none.
    constexpr std::size_t versions = 18;
    for (auto place : {versions, versions + 1})
        if (place < bytes.size() && copy[place] == 2)
            copy[place] = 1;
    auto size = static_cast<sqlite3_int64>(bytes.size());
    if (sqlite3_deserialize(sql.handle(), schema, copy, size, size,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) != SQLITE_OK)
        std::abort();
}

std::string image_of(Sql& sql) {
    sqlite3_int64 size = 0;
    auto* bytes = sqlite3_serialize(sql.handle(), "main", &size, 0);
    std::string image(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    sqlite3_free(bytes);
    return image;
}

// Of a database that is held in memory, as it lies there.
std::string_view bytes_of(Sql& sql) {
    sqlite3_int64 size = 0;
    auto* bytes = sqlite3_serialize(sql.handle(), "main", &size, SQLITE_SERIALIZE_NOCOPY);
    return {reinterpret_cast<const char*>(bytes), bytes ? static_cast<std::size_t>(size) : 0};
}

std::string filled(Home& home) {
    auto db = home.db.lock();
    succeed(fill(*db, home.paths));
    return image_of(db->sql());
}

Db in_memory(std::string_view image) {
    auto sql = Sql::open(":memory:").take();
    load(sql, "main", image);
    return Db::init(std::move(sql)).take();
}

// The user's data that every input is merged into: their database, and their files.
struct Ours {
    Home home;
    Db db = in_memory(filled(home));
    std::string image = image_of(db.sql());
    std::set<std::string> files;

    Ours() {
        // Where each copy is put, as the import attaches it; left attached, since SQLite reads the user's
        // schema again after every detach.
        succeed(db.sql().script("ATTACH DATABASE ':memory:' AS theirs"));
        for (const auto& entry : fs::recursive_directory_iterator(home.folder.path()))
            files.insert(entry.path().native());
    }

    std::vector<fs::path> added() const {
        std::vector<fs::path> added;
        for (const auto& entry : fs::recursive_directory_iterator(home.folder.path()))
            if (!files.contains(entry.path().native()))
                added.push_back(entry.path());
        return added;
    }

    // After a merge that was taken: the data as it was, and nothing beside it.
    void restore() {
        load(db.sql(), "main", image);
        for (const auto& path : added())
            ignore(remove_path(path));
    }

    // One that failed must have left both as they were.
    void expect_untouched() {
        if (bytes_of(db.sql()) != image || !added().empty())
            std::abort();
    }
};

Ours& ours() {
    static Ours ours;
    return ours;
}

} // namespace

void fuzz(std::string_view input) {
    auto& start = ours();
    auto theirs = Sql::open(":memory:").take();
    load(theirs, "main", input);
    auto prepared = transfer::prepare_copy(std::move(theirs), "theirs.vesk", input.size(), "theirs.vesk");
    if (!prepared)
        return;

    auto& sql = start.db.sql();
    load(sql, "theirs", image_of(prepared->sql()));
    // As the import runs it, outside any transaction: in one, the changes that the merge makes to the
    // copy's tables would stay until its end, and every read that ended would have SQLite read all the
    // schemas again. One that is taken must leave the user's data readable.
    if (transfer::merge(sql, start.home.paths, {})) {
        expect_valid_json(start.db.tracked().value());
        expect_valid_json(start.db.projects().value());
        start.restore();
    } else {
        start.expect_untouched();
    }
}

} // namespace vesk_core

// Seeds the first corpus folder with real exports: of the data above, and of no data.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    using namespace vesk_core;
    give_sqlite_plain_memory();
    make_folders_in_memory();
    for (int index = 1; index < *argc; ++index) {
        fs::path folder = (*argv)[index];
        if ((*argv)[index][0] == '-' || !fs::is_directory(folder))
            continue;
        Home empty;
        std::ofstream(folder / "empty.vesk", std::ios::binary) << exported(empty).value();
        std::ofstream(folder / "filled.vesk", std::ios::binary) << exported(ours().home).value();
        break;
    }
    return 0;
}
