// One SQLite connection: typed binding, rows read into values, tuples and records, cached statements and
// transactions. Every failure reads "database: " and SQLite's own description.
#pragma once

#include "support/owned.hpp"
#include "support/record.hpp"
#include "support/result.hpp"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stop_token>
#include <vector>

namespace vesk_core {

// A row id.
using Id = std::int64_t;

// An error without its "database: ", for a text that says in its own way what failed.
std::string_view sqlite_description(std::string_view error);

// One use of a prepared statement; it is reset when this ends.
class Statement {
public:
    explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}

    // Binds ?1, ?2, ... Texts are not copied: they must last as long as this does.
    template <class... Args>
    void bind(const Args&... args) {
        [[maybe_unused]] int index = 0;
        (bind_one(++index, args), ...);
    }

    // Whether there is another row.
    Result<bool> step();

    // The current row: a value from the first column, a tuple from the columns in order, or a record from
    // the columns that bear its members' names.
    template <class T>
    Result<T> row() {
        T value{};
        if constexpr (Record<T>) {
            if (columns_.empty())
                match_columns(T::field_names.data(), T::field_names.size());
            each_field(value, [&](std::size_t index, auto& member) {
                if (columns_[index] >= 0)
                    read(columns_[index], member);
            });
        } else if constexpr (requires { std::tuple_size<T>::value; }) {
            int column = 0;
            std::apply([&](auto&... member) { (read(column++, member), ...); }, value);
        } else {
            read(0, value);
        }
        if (bad_column_ >= 0)
            return unreadable_column();
        return value;
    }

private:
    template <class T>
    void bind_one(int index, const T& value) {
        if constexpr (std::same_as<T, std::nullopt_t>)
            note(sqlite3_bind_null(get(), index));
        else if constexpr (is_optional<T>)
            value ? bind_one(index, *value) : bind_one(index, std::nullopt);
        else if constexpr (Worded<T>)
            bind_text(index, word(value));
        else if constexpr (std::integral<T>)
            note(sqlite3_bind_int64(get(), index, static_cast<std::int64_t>(value)));
        else
            bind_text(index, value);
    }

    template <class T>
    void read(int column, T& value) {
        if constexpr (is_optional<T>) {
            if (sqlite3_column_type(get(), column) != SQLITE_NULL)
                read(column, value.emplace());
        } else if constexpr (Worded<T>) {
            // A word that this version does not know reads as the first.
            value = from_word<T>(read_text(column)).value_or(T{});
        } else if constexpr (std::same_as<T, bool>) {
            value = read_integer(column) != 0;
        } else if constexpr (std::integral<T>) {
            auto number = read_integer(column);
            if (!std::in_range<T>(number))
                bad_column_ = column;
            value = static_cast<T>(number);
        } else if constexpr (std::same_as<T, std::string>) {
            value = read_text(column);
        } else if constexpr (std::same_as<T, std::vector<std::string>>) {
            value = read_texts(column);
        } else {
            bad_column_ = column;
        }
    }

    sqlite3_stmt* get() const { return statement_.get(); }
    void note(int bind_status);
    void bind_text(int index, std::string_view text);
    std::int64_t read_integer(int column);
    std::string_view read_text(int column);
    // A JSON array of strings; anything else reads as an empty list.
    std::vector<std::string> read_texts(int column);
    void match_columns(const std::string_view* names, std::size_t count);
    Failure unreadable_column() const;

    Owned<sqlite3_stmt, sqlite3_reset> statement_;
    std::vector<int> columns_; // of each member of the record being read
    int bad_column_ = -1;
    int bind_status_ = SQLITE_OK;
};

class Sql;

// Rolls back unless committed. Begun inside another, it is a savepoint of that one.
class [[nodiscard]] Transaction {
public:
    Transaction(Transaction&& other) noexcept
        : sql_(std::exchange(other.sql_, nullptr)), nested_(other.nested_) {}
    ~Transaction();

    Result<> commit();

private:
    friend Sql;
    Transaction(Sql& sql, bool nested) : sql_(&sql), nested_(nested) {}

    Sql* sql_;
    bool nested_;
};

// Used by one thread at a time.
class Sql {
public:
    enum class Access { create, read_write, read_only };

    // How long another connection's lock is waited for, from the first statement on.
    static constexpr std::chrono::milliseconds busy_timeout{5000};

    static Result<Sql> open(const std::filesystem::path& file, Access access = Access::create);

    // Any number of statements without parameters.
    Result<> script(const std::string& statements);

    template <class... Args>
    Result<> run(std::string_view sql, const Args&... args) {
        auto statement = TRY(prepare(sql));
        statement.bind(args...);
        while (TRY(statement.step())) {
        }
        return {};
    }

    // Gives the new row's id.
    template <class... Args>
    Result<Id> insert(std::string_view sql, const Args&... args) {
        TRY(run(sql, args...));
        return sqlite3_last_insert_rowid(handle());
    }

    // The first row, if there is one.
    template <class T, class... Args>
    Result<std::optional<T>> find(std::string_view sql, const Args&... args) {
        auto statement = TRY(prepare(sql));
        statement.bind(args...);
        if (!TRY(statement.step()))
            return std::optional<T>();
        return std::optional<T>(TRY(statement.template row<T>()));
    }

    // The row of a query that always gives one.
    template <class T, class... Args>
    Result<T> one(std::string_view sql, const Args&... args) {
        auto found = TRY(find<T>(sql, args...));
        if (!found)
            return fail("database: the query returned no rows");
        return std::move(*found);
    }

    template <class T, class... Args>
    Result<std::vector<T>> all(std::string_view sql, const Args&... args) {
        auto statement = TRY(prepare(sql));
        statement.bind(args...);
        std::vector<T> rows;
        while (TRY(statement.step()))
            rows.push_back(TRY(statement.template row<T>()));
        return rows;
    }

    // For stepping through rows by hand. One text has one statement: finish with it before asking again.
    Result<Statement> prepare(std::string_view sql);

    // Takes the write lock at once. A transaction that read first would fail without waiting when another
    // process committed in between.
    Result<Transaction> begin();
    // Makes several queries see one state of the file, and spares each its own locking.
    Result<Transaction> begin_reading();

    // How many rows the last INSERT, UPDATE or DELETE touched.
    std::int64_t changes() const { return sqlite3_changes64(handle()); }
    // The primary result code of the statement that has just failed, such as SQLITE_CONSTRAINT.
    int error_code() const { return sqlite3_errcode(handle()); }
    // The call that has just failed, as SQLite describes it; its cause is the system error that SQLite kept.
    Failure failure() const;
    sqlite3* handle() const { return connection_.get(); }

private:
    explicit Sql(sqlite3* connection) : connection_(connection) {}
    Result<Transaction> begin_with(std::string_view statement);

    Owned<sqlite3, sqlite3_close_v2> connection_;
    std::map<std::string, Owned<sqlite3_stmt, sqlite3_finalize>, std::less<>> statements_;
};

// While this lasts, a long statement of the connection fails soon after the token fires.
class Interruptible {
public:
    Interruptible(Sql& sql, std::stop_token stop);
    Interruptible(const Interruptible&) = delete;
    Interruptible& operator=(const Interruptible&) = delete;
    ~Interruptible();

private:
    Sql& sql_;
    std::stop_token stop_;
};

} // namespace vesk_core
