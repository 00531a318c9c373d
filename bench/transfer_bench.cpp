// Exports and imports of a large library against copying its bytes, and how a merge grows with its records.
#include "harness/temp_dir.hpp"
#include "measure.hpp"
#include "transfer/export.hpp"
#include "transfer/import.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <random>

using namespace vesk_core;
using bench::must;

namespace {

constexpr std::size_t mebibyte = 1 << 20;
constexpr int rounds = 3;

// The order of the members matters: the paths come from the folder and the database from the
// paths. Destruction runs backwards, so the database goes before the folder it lies in.
struct Home {
    TempDir folder;
    Paths paths{folder.path(), folder.path()};
    Guarded<Db> db{must(Db::open(paths.database()))};

    fs::path bundle() const { return folder / "out.vesk"; }
    void export_all() {
        must(transfer::export_all(db, paths, bundle(), transfer::Configuration::included, 1));
    }
};

// Flushes the whole file system that holds the folder, for which any descriptor on it will do.
void sync_disk(const TempDir& folder) {
    syncfs(must(open_file(folder.path(), O_RDONLY)).get());
}

// 1 GiB in 2,000 attached files, one of them 200 MiB.
void attach_library(Home& home) {
    std::string noise(mebibyte, 0);
    // The generator has its default seed, so every run writes the same bytes.
    std::ranges::generate(noise, std::minstd_rand());
    for (int id = 1; id <= 2000; ++id) {
        // Spreads the files over 100 keys, home0 to home99, with 20 files each.
        auto key = fmt::format("home{}", id % 100);
        // 200 MiB and 824 MiB make 1 GiB. The division rounds down to 432,229 bytes for each of
        // the 1,999 files, so the total falls 853 bytes short.
        std::size_t size = id == 1 ? 200 * mebibyte : 824 * mebibyte / 1999;
        must(home.db.lock()->sql().run(
            "INSERT INTO files (id, key, name, size, created_at) VALUES (?1, ?2, ?1, ?3, 1)", id, key, size));
        auto folder = home.paths.files_dir(key) / std::to_string(id);
        must(create_folder(folder));
        auto file = must(open_file(folder / std::to_string(id), O_WRONLY | O_CREAT));
        // substr cuts the piece at the end of the noise or of the file, whichever comes first: a
        // small file takes one write, the large one 200.
        for (std::size_t written = 0; written < size; written += mebibyte)
            must(file.write(std::string_view(noise).substr(0, size - written)));
    }
}

// Each home has five posts, links, questions, findings and price changes; a project has twenty homes.
void add_homes(Home& home, int count) {
    // Table n has five rows per home, and DISTINCT folds them into one where a home or project
    // needs a single row. With i = 7, the id is 8, the home 2, the key home000001 and the project
    // 1.
    must(home.db.lock()->sql().script(fmt::format(R"(
        CREATE TEMP TABLE n AS WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n LIMIT {} * 5)
                               SELECT i + 1 AS id, i / 5 + 1 AS home, printf('home%06d', i / 5) AS key FROM n;
        INSERT INTO projects SELECT DISTINCT home / 20 + 1, home / 20, 'buying', 1, 1 FROM n;
        INSERT INTO research SELECT DISTINCT key, NULL, 1, 1, NULL FROM n;
        INSERT INTO project_homes SELECT DISTINCT home / 20 + 1, key, 'toured', 'buying', 1, 1 FROM n;
        INSERT INTO threads SELECT DISTINCT home, key, 'Roof', 'general', 1, 1, 1, home / 20 + 1 FROM n;
        INSERT INTO observations SELECT key, 'site', id, 'active', id FROM n;
        INSERT INTO notes SELECT id, key, hex(randomblob(200)), 'you', id, home FROM n;
        INSERT INTO links SELECT id, key, 'https://example.com/' || id, NULL, id, home FROM n;
        INSERT INTO questions (key, text, author, created_at, updated_at, thread_id, note_id, project_id)
        SELECT key, id, 'you', id, id, home, id, home / 20 + 1 FROM n;
        INSERT INTO findings SELECT id, key, 'hoa', 'low', id, NULL, '[]', 'you', 'you', 0, id, id, home, id FROM n;
        INSERT INTO finding_history SELECT id, 'info', id, NULL, '[]', 'you', id FROM n;)",
                                                  count)));
}

// Starts from a disk that has nothing else to write.
template <class Work>
double timed(const TempDir& folder, Work&& work) {
    // Writes left over from setup or an earlier round would otherwise be charged to this work.
    sync_disk(folder);
    return bench::milliseconds(work);
}

// The final sync is inside the clock, so the floor counts bytes that were written out, not just
// left in the page cache.
double copy_time(const Home& home) {
    TempDir copy;
    return timed(copy, [&] {
        fs::copy(home.paths.files_root(), copy.path(), fs::copy_options::recursive);
        sync_disk(copy);
    });
}

double export_time(Home& home) {
    // Removes the last round's bundle before the clock starts; in the first round there is none,
    // and remove does nothing.
    fs::remove(home.bundle());
    return timed(home.folder, [&] { home.export_all(); });
}

double import_time(const Home& from) {
    // Each round imports into a new home, opened before the clock starts, so no round finds the
    // records of another.
    Home empty;
    return timed(empty.folder, [&] { must(transfer::import_all(empty.db, empty.paths, from.bundle(), 1)); });
}

// Filling and exporting happen once, untimed; only the imports are measured.
double merge_time(int homes) {
    Home home;
    add_homes(home, homes);
    home.export_all();
    return bench::best_of(rounds, [&] { return import_time(home); });
}

// The number follows the field's name. strtod skips the blanks before it and stops at the unit,
// kB, which the division turns into MiB.
double memory_mebibytes(std::string_view field) {
    auto status = must(read_file("/proc/self/status"));
    return std::strtod(status.c_str() + status.find(field) + field.size(), nullptr) / 1024;
}

void measure_library() {
    Home home;
    attach_library(home);
    double idle = memory_mebibytes("VmRSS:");
    double floor = bench::best_of(rounds, [&] { return copy_time(home); });
    bench::report("export of 1 GiB in 2,000 files, against copying and syncing them",
                  bench::best_of(rounds, [&] { return export_time(home); }), floor, 2.5);
    // Reads the bundle that the last export round left, so the exports have to come first.
    bench::report("import of the same", bench::best_of(rounds, [&] { return import_time(home); }), floor, 4);
    // VmHWM is the highest memory use of the process so far, so it is read after both the exports
    // and the imports.
    bench::report("their peak memory above idle, against 64 MiB", memory_mebibytes("VmHWM:") - idle, 64, 1,
                  "MiB");
}

} // namespace

int main() {
    // Comes first because the peak never falls: memory used by the merges would count towards it.
    measure_library();
    bench::report("import of 10,000 homes' records, against 1,000", merge_time(10'000), merge_time(1'000),
                  12);
}
