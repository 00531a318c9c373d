#include "store/db.hpp"

#include "store/schema.hpp"
#include "support/tasks.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace vesk_core {
namespace {

// How long an old file waits in all for another process's write to end (the tool server's, or sqlite3's),
// far beyond SQLite's own wait: the first start after an upgrade must not fail for it.
constexpr std::chrono::seconds other_write_wait{60};

// Tries again while another connection's write is in the way.
template <class Attempt>
auto when_free(Sql& sql, Attempt attempt) {
    auto deadline = std::chrono::steady_clock::now() + other_write_wait;
    while (true) {
        auto outcome = attempt();
        if (outcome || sql.error_code() != SQLITE_BUSY || std::chrono::steady_clock::now() > deadline)
            return outcome;
        sleep_for(std::chrono::milliseconds(10), {});
    }
}

// The switch does not wait for locks, so of two processes that open a new file together one is turned away,
// and a file from before the log would be turned away by any write.
Result<> use_write_ahead_log(Sql& sql) {
    return when_free(sql, [&] { return sql.script("PRAGMA journal_mode = WAL"); });
}

Result<> run_set_ups(Sql& sql) {
    for (auto step : {searches::init, listings::init, research::init, questions::init, runs::init,
                      findings::init, watch::init, threads::init, projects::init, threads::migrate})
        TRY(step(sql));
    TRY(projects::migrate(sql, unix_now()));
    return projects::adopt_loose_searches(sql, unix_now());
}

// Whether every set-up finds nothing to do. Asked without writing: another process may be writing for long,
// and a file that is current need not wait for it.
Result<bool> is_current(Sql& sql) {
    TRY(sql.script("PRAGMA query_only = ON"));
    auto reading = TRY(sql.begin_reading());
    auto looked = run_set_ups(sql);
    // The first step that would write is refused before it takes a lock.
    bool would_write = !looked && sql.error_code() == SQLITE_READONLY;
    TRY(sql.script("PRAGMA query_only = OFF"));
    if (!looked && !would_write)
        return Failure(looked.error());
    return !would_write;
}

// One transaction: some migrations know that they have run only by a column they add first.
Result<> bring_up_to_date(Sql& sql) {
    if (TRY(is_current(sql)))
        return {};
    // Each try waits out SQLite's busy timeout first.
    auto transaction = TRY(when_free(sql, [&] { return sql.begin(); }));
    TRY(run_set_ups(sql));
    return transaction.commit();
}

// A copy of the database tells anyone who reads it every home's address. SQLite makes a new database as the
// umask allows, and its log and shared memory as the database is; earlier versions left them so. One that is
// there already is not opened: closing it would end the locks of this process's other connections to it.
Result<> make_private_database(const fs::path& file) {
    if (!has_entry(file))
        if (auto made = open_file(file, O_RDWR | O_CREAT | O_EXCL); !made && errno != EEXIST)
            return fail("{}: {}", file.native(), made.error());
    for (const auto* suffix : {"", "-wal", "-shm"})
        make_private(file.native() + suffix);
    return {};
}

} // namespace

Result<Db> Db::open(const fs::path& file) {
    if (auto folder = file.parent_path(); !folder.empty()) {
        TRY(create_folder(folder).context(folder.native()));
        make_private(folder);
    }
    TRY(make_private_database(file));
    return init(TRY(Sql::open(file)));
}

Result<Db> Db::init(Sql sql) {
    TRY(use_write_ahead_log(sql));
    // In KiB. The page reads a whole project whenever it gets the focus; a thousand homes fit in this.
    TRY(sql.script("PRAGMA cache_size = -16384"));
    TRY(bring_up_to_date(sql));
    return Db(std::move(sql));
}

Result<bool> add_column(Sql& sql, std::string_view table, std::string_view column,
                        std::string_view declaration) {
    // Asked of SQLite's own record of the schema: a statement for it would be compiled afresh on every open,
    // and so for every file that an import checks.
    std::string table_name(table), column_name(column);
    if (sqlite3_table_column_metadata(sql.handle(), nullptr, table_name.c_str(), column_name.c_str(), nullptr,
                                      nullptr, nullptr, nullptr, nullptr) == SQLITE_OK)
        return false;
    TRY(sql.script(fmt::format("ALTER TABLE {} ADD COLUMN {} {}", table, column, declaration)));
    return true;
}

} // namespace vesk_core
