/*
 * Runs the SQL wrapper against in-memory databases and checks what comes back: bound parameters,
 * typed columns, lists held as JSON text, and nested transactions. Each test opens its own
 * database, so no rows pass between tests. Expected failures are compared by their full message.
 */
#include "harness/expect.hpp"
#include "support/json.hpp"
#include "support/sqlite.hpp"

namespace vesk_core {
namespace {

Sql with_table() {
    auto sql = must(Sql::open(":memory:"));
    must(sql.script("CREATE TABLE t (n INTEGER UNIQUE, s TEXT)"));
    return sql;
}

TEST(Sqlite, EmptyTextIsNotNullAndNulSurvives) {
    auto sql = with_table();
    // A default string_view has a null data pointer, which SQLite's own text binding would store
    // as NULL. The s suffix keeps the bytes from the NUL onwards.
    must(
        sql.run("INSERT INTO t VALUES (1, ?1), (2, ?2), (3, ?3)", std::string_view(), std::nullopt, "a\0b"s));
    EXPECT_THAT(must(sql.all<std::optional<std::string>>("SELECT s FROM t ORDER BY n")),
                ElementsAre("", std::nullopt, "a\0b"s));
}

TEST(Sqlite, AValueOfTheWrongKindIsAnError) {
    auto sql = with_table();
    // One below the range of 32 unsigned bits, one above it (2^32 is 4294967296), then values of
    // other types.
    for (auto value : {"-1", "4294967296", "'text'", "NULL", "1.5"})
        EXPECT_EQ(error_of(sql.one<std::uint32_t>(fmt::format("SELECT {} AS price", value))),
                  "database: invalid value in column price");
    EXPECT_EQ(error_of(sql.run("SELECT * FROM nowhere")), "database: no such table: nowhere");
}

TEST(Sqlite, AListOfTextsReadsAsTheJsonParserReadsIt) {
    auto sql = must(Sql::open(":memory:"));
    auto read = [&](std::string_view json) {
        return must(sql.one<std::vector<std::string>>("SELECT ?1", json));
    };
    EXPECT_THAT(read(R"(["https://county.example","a,b","]"])"),
                ElementsAre("https://county.example", "a,b", "]"));
    // Text that the parser refuses counts as an empty list, so both readers have to agree on what
    // is malformed too.
    for (std::string_view json : {"[]", R"([""])", R"([ "a" ])", R"(["a\"b"])", R"(["é"])", R"(["a",])",
                                  R"(["a""b"])", R"(["a)", R"([1])", "", "[", R"(["a"]x)", "[\"\t\"]"}) {
        auto parsed = from_json_text<std::vector<std::string>>(json).value_or(std::vector<std::string>());
        EXPECT_EQ(read(json), parsed) << json;
    }
}

TEST(Sqlite, OnlyWhatWasCommittedAtEveryLevelStays) {
    auto sql = with_table();
    auto add = [&](int n) { must(sql.run("INSERT INTO t (n) VALUES (?1)", n)); };
    {
        auto outer = must(sql.begin());
        add(1);
        {
            auto dropped = must(sql.begin());
            add(2);
        }
        must(outer.commit());
    }
    {
        // The inner commit reaches no further than the outer transaction, which ends without one,
        // so 3 is lost.
        auto dropped = must(sql.begin());
        auto inner = must(sql.begin());
        add(3);
        must(inner.commit());
    }
    EXPECT_THAT(must(sql.all<int>("SELECT n FROM t")), ElementsAre(1));
}

} // namespace
} // namespace vesk_core
