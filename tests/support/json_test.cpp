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

TEST(Json, PrettyFormMatchesTheUsualOne) {
    auto value = must(parse_json(R"({"a":[1,{"b":"x\\\":{,"}],"c":{},"d":[]})"));
    EXPECT_EQ(to_pretty_json(value), value.dump(2));
}

} // namespace
} // namespace vesk_core
