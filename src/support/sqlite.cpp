#include "support/sqlite.hpp"

#include "support/json.hpp"

#include <algorithm>
#include <array>
#include <cerrno>

namespace vesk_core {
namespace {

// A list as this program writes it, of texts that need no escapes, read without the general parser: a
// project's homes hold thousands. Anything else is left to it.
std::optional<std::vector<std::string>> plain_texts(std::string_view json) {
    if (!json.starts_with('[') || !json.ends_with(']'))
        return std::nullopt;
    json = json.substr(1, json.size() - 2);
    std::vector<std::string> texts;
    auto needs_parser = [](char byte) {
        return byte == '\\' || static_cast<unsigned char>(byte) < 0x20 ||
               static_cast<unsigned char>(byte) >= 0x80;
    };
    while (!json.empty()) {
        if (!json.starts_with('"'))
            return std::nullopt;
        auto end = json.find('"', 1);
        if (end == std::string_view::npos || std::ranges::any_of(json.substr(1, end - 1), needs_parser))
            return std::nullopt;
        texts.emplace_back(json.substr(1, end - 1));
        json.remove_prefix(end + 1);
        if (json.empty())
            break;
        if (!json.starts_with(',') || json.size() == 1)
            return std::nullopt;
        json.remove_prefix(1);
    }
    return texts;
}

constexpr std::string_view error_prefix = "database: ";

Failure err(std::string_view description) {
    return fail("{}{}", error_prefix, description);
}

int open_flags(Sql::Access access) {
    constexpr int by_access[] = {SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, SQLITE_OPEN_READWRITE,
                                 SQLITE_OPEN_READONLY};
    return by_access[static_cast<int>(access)] | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
}

// "disk I/O error" alone would not tell a failing disk from a file-size limit that was reached, say. SQLite
// keeps no system error for a write that failed in a file of its own making, such as the copy that VACUUM
// INTO writes, but the failed write's error is still the thread's when the call returns: `after` is errno as
// it was then, cleared before the call, and only these come of a write.
std::string description(sqlite3* connection, int after = 0) {
    int error = sqlite3_system_errno(connection);
    int code = sqlite3_extended_errcode(connection);
    constexpr std::array write_errors{EFBIG, ENOSPC, EDQUOT, EIO, EROFS};
    if (code == SQLITE_IOERR_WRITE && error == 0 &&
        std::ranges::find(write_errors, after) != write_errors.end())
        error = after;
    if ((code & 0xff) == SQLITE_IOERR && error != 0)
        return std::generic_category().message(error);
    return sqlite3_errmsg(connection);
}

// SQLite binds a null pointer as NULL, which an empty view may hold.
const char* non_null(std::string_view bytes) {
    return bytes.empty() ? "" : bytes.data();
}

} // namespace

std::string_view sqlite_description(std::string_view error) {
    return error.starts_with(error_prefix) ? error.substr(error_prefix.size()) : error;
}

Result<bool> Statement::step() {
    if (bind_status_ != SQLITE_OK)
        return err(sqlite3_errstr(bind_status_));
    errno = 0;
    int status = sqlite3_step(get());
    int after = errno;
    if (status != SQLITE_ROW && status != SQLITE_DONE)
        return err(description(sqlite3_db_handle(get()), after));
    return status == SQLITE_ROW;
}

void Statement::note(int bind_status) {
    if (bind_status != SQLITE_OK)
        bind_status_ = bind_status;
}

void Statement::bind_text(int index, std::string_view text) {
    note(sqlite3_bind_text64(get(), index, non_null(text), text.size(), SQLITE_STATIC, SQLITE_UTF8));
}

std::int64_t Statement::read_integer(int column) {
    auto* value = sqlite3_column_value(get(), column);
    if (sqlite3_value_type(value) != SQLITE_INTEGER)
        bad_column_ = column;
    return sqlite3_value_int64(value);
}

std::string_view Statement::read_text(int column) {
    auto* value = sqlite3_column_value(get(), column);
    if (sqlite3_value_type(value) == SQLITE_NULL)
        bad_column_ = column;
    auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return bytes ? std::string_view(bytes, sqlite3_value_bytes(value)) : "";
}

std::vector<std::string> Statement::read_texts(int column) {
    auto json = read_text(column);
    if (auto texts = plain_texts(json))
        return *std::move(texts);
    return from_json_text<std::vector<std::string>>(json).value_or(std::vector<std::string>());
}

void Statement::match_columns(const std::string_view* names, std::size_t count) {
    columns_.assign(count, -1);
    for (int column = 0; column < sqlite3_column_count(get()); ++column) {
        std::size_t index =
            std::find(names, names + count, std::string_view(sqlite3_column_name(get(), column))) - names;
        if (index < count)
            columns_[index] = column;
    }
}

Failure Statement::unreadable_column() const {
    return err(fmt::format("invalid value in column {}", sqlite3_column_name(get(), bad_column_)));
}

Transaction::~Transaction() {
    // After some errors SQLite has already rolled back, and these then fail harmlessly.
    if (sql_)
        ignore(sql_->script(nested_ ? "ROLLBACK TO nested; RELEASE nested" : "ROLLBACK"));
}

Result<> Transaction::commit() {
    TRY(sql_->run(nested_ ? "RELEASE nested" : "COMMIT"));
    sql_ = nullptr;
    return {};
}

Result<Sql> Sql::open(const std::filesystem::path& file, Access access) {
    // SQLite would say no more than "unable to open database file".
    std::error_code unknown;
    auto absolute = std::filesystem::absolute(file, unknown).native();
    bool is_uri = file.native().starts_with(':') || file.native().starts_with("file:");
    if (auto longest = static_cast<std::size_t>(sqlite3_vfs_find(nullptr)->mxPathname);
        !is_uri && absolute.size() >= longest)
        return fail("{}: File name too long; SQLite opens a database only at a path of fewer than {} bytes",
                    file.native(), longest);
    sqlite3* connection = nullptr;
    int status = sqlite3_open_v2(file.c_str(), &connection, open_flags(access), nullptr);
    Sql sql(connection);
    if (status != SQLITE_OK)
        return sql.failure();
    sqlite3_busy_timeout(connection, static_cast<int>(busy_timeout.count()));
    // An imported file comes from outside, and is attached to the same connection as our own.
    sqlite3_db_config(connection, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(connection, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    return sql;
}

Result<> Sql::script(const std::string& statements) {
    errno = 0;
    int status = sqlite3_exec(handle(), statements.c_str(), nullptr, nullptr, nullptr);
    int after = errno;
    if (status != SQLITE_OK)
        return err(description(handle(), after));
    return {};
}

Result<Statement> Sql::prepare(std::string_view sql) {
    auto cached = statements_.find(sql);
    if (cached == statements_.end()) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(handle(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &statement, nullptr) != SQLITE_OK)
            return failure();
        cached = statements_.emplace(sql, statement).first;
    }
    sqlite3_clear_bindings(cached->second.get());
    return Statement(cached->second.get());
}

Result<Transaction> Sql::begin() {
    return begin_with("BEGIN IMMEDIATE");
}

Result<Transaction> Sql::begin_reading() {
    return begin_with("BEGIN DEFERRED");
}

Result<Transaction> Sql::begin_with(std::string_view statement) {
    bool nested = !sqlite3_get_autocommit(handle());
    TRY(run(nested ? "SAVEPOINT nested" : statement));
    return Transaction(*this, nested);
}

Failure Sql::failure() const {
    return err(description(handle()));
}

Interruptible::Interruptible(Sql& sql, std::stop_token stop) : sql_(sql), stop_(std::move(stop)) {
    constexpr int steps_between_checks = 10'000;
    auto is_stopped = [](void* token) -> int {
        return static_cast<std::stop_token*>(token)->stop_requested();
    };
    sqlite3_progress_handler(sql_.handle(), steps_between_checks, is_stopped, &stop_);
}

Interruptible::~Interruptible() {
    sqlite3_progress_handler(sql_.handle(), 0, nullptr, nullptr);
}

} // namespace vesk_core
