#include "fuzz/json_text.hpp"
#include "harness/expect.hpp"
#include "support/json.hpp"

namespace vesk_core {
namespace {

enum class Colour { red, dark_blue };

constexpr auto words(Colour) {
    return word_list("red", "dark_blue");
}

struct Sample {
    std::string id;
    std::optional<std::uint16_t> count;
    float size = 1;
    bool new_ = false;
    Colour colour = Colour::red;
    std::vector<std::string> tags;

    VESK_RECORD(Sample, id, count, size, new_, colour, tags)
    static constexpr auto required = word_list("id");
    static constexpr auto left_out_when_empty = word_list("tags");
};

TEST(Json, RecordsAreWrittenInTheirOwnOrderAndReadInAny) {
    auto sample =
        must(from_json_text<Sample>(R"({"colour":"dark_blue","other":1,"size":2.3,"new":true,"id":"a"})"));
    EXPECT_EQ(to_json_text(sample), R"({"id":"a","count":null,"size":2.3,"new":true,"colour":"dark_blue"})");
    EXPECT_EQ(to_json_text(to_json_value(sample)), to_json_text(sample));
}

TEST(Json, ReadingIsStrict) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"id":"a","id":"b"})", "duplicate field `id`"},
        {R"({})", "missing field `id`"},
        {R"([])", "struct Sample"},
        {R"({"id":null})", "`id`"},
        {R"({"id":"a","count":"3"})", "`count`"},
        {R"({"id":"a","count":3.0})", "`count`"},
        {R"({"id":"a","count":-1})", "`count`"},
        {R"({"id":"a","count":65536})", "`count`"},
        {R"({"id":"a","new":1})", "`new`"},
        {R"({"id":"a","colour":"Red"})", "one of red, dark_blue"},
        {R"({"id":"a"} x)", "parse error"},
        {"{\"id\":\"\xFF\"}", "parse error"},
    };
    for (auto [text, error] : cases)
        EXPECT_THAT(error_of(from_json_text<Sample>(text)), HasSubstr(error)) << text;
    EXPECT_FALSE(parse_json("{}\0 rubbish"s));
}

TEST(Json, ErrorsDoNotRepeatTheInput) {
    EXPECT_THAT(error_of(parse_json(R"({"key":"secret\q"})")), Not(HasSubstr("secret")));
    EXPECT_THAT(error_of(from_json_text<Sample>(R"({"id":"a","count":"secret"})")), Not(HasSubstr("secret")));
}

TEST(Json, PlainValuesKeepTheirOrderAndTheLastOfADuplicate) {
    auto text = R"({"b":1,"a":{"z":[1.0,-2],"y":null},"b":3})";
    EXPECT_EQ(to_json_text(must(parse_json(text))), R"({"b":3,"a":{"z":[1.0,-2],"y":null}})");
    EXPECT_EQ(to_json_text(must(from_json_text<SortedJson>(text))), R"({"a":{"y":null,"z":[1.0,-2]},"b":3})");
}

TEST(Json, DeepNestingIsAnErrorNotAnOverflow) {
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(parse_json(nested(100)));
    EXPECT_THAT(error_of(parse_json(nested(100'000))), HasSubstr("nested"));
}

TEST(Json, OnlyLoneSurrogatesAreReplaced) {
    auto text = without_lone_surrogates(R"("\ud83c\udfe0 \ud83c \uDFE0\ud83c\ud83c\udfe0 \\ud83c \ud83c")");
    EXPECT_EQ(must(from_json_text<std::string>(text)), "🏠 \uFFFD \uFFFD\uFFFD🏠 \\ud83c \uFFFD");
    for (std::string broken : {"\\", "\\ud8", "\\ud83c\\"})
        EXPECT_FALSE(parse_json(without_lone_surrogates(broken)));
}

TEST(Json, WritingNeverFails) {
    EXPECT_EQ(to_json_text("\"\\\n\x01\xFF é"), "\"\\\"\\\\\\n\\u0001\uFFFD é\"");
    EXPECT_EQ(to_json_text(std::vector{std::numeric_limits<double>::infinity(), 2.0}), "[null,2.0]");
}

// The fuzzers' check of what the program writes, which must refuse what a strict reader would.
TEST(Json, TheFuzzersCheckTakesOnlyStrictJson) {
    using namespace std::literals;
    const std::vector<std::string_view> taken{"null", " {\"a\" : [1, -0.5e+3, 0, true, false, {}]} ", "[]",
                                              "\"\\u00e9\\ud83c\\udfe0 é\""};
    const std::vector<std::vector<std::string_view>> refused{
        {"", "{\"a\":1,}", "[1 2]", "[1]x", "/*c*/1", "{\"a\" 1}", "{1:2}", "tru", "nan"},
        {"01", "1.", ".5", "-", "1e", "1e999"},
        {"\"open", "\"a\x01\"", "\"\0\""sv, "\"\\x\"", "\"\\u12g4\"", "\"\\ud800\"", "\"\\udc00\\ud800\""},
        {"\"\xc0\xaf\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xe9\""},
    };
    for (auto text : taken)
        EXPECT_TRUE(JsonText::is_valid(text)) << text;
    for (const auto& kind : refused)
        for (auto text : kind)
            EXPECT_FALSE(JsonText::is_valid(text)) << text;
    EXPECT_TRUE(
        JsonText::is_valid(to_json_text(std::vector<std::string>{"\"\\\n\x01\xFF\xed\xa0\x80 é", ""})));
}

TEST(Json, PrettyFormMatchesTheUsualOne) {
    auto value = must(parse_json(R"({"a":[1,{"b":"x\\\":{,"}],"c":{},"d":[]})"));
    EXPECT_EQ(to_pretty_json(value), value.dump(2));
}

} // namespace
} // namespace vesk_core
