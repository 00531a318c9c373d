/*
 * Runs two text helpers over tables of cases: one shortens paths under HOME to ~, the other
 * decodes percent escapes and gives nullopt for bad input.
 */
#include "app/percent_decode.hpp"
#include "app/shorten_home.hpp"
#include "harness/expect.hpp"
#include "harness/processes.hpp"

namespace vesk_app_lib {
namespace {

TEST(ShortenHome, MatchesWholeComponents) {
    struct Case {
        OptionalText home;
        std::string_view path, shown;
    };
    for (const auto& [home, path, shown] : std::initializer_list<Case>{
             {"/home/ann", "/home/ann/playbooks", "~/playbooks"},
             {"/home/ann/", "/home/ann/playbooks", "~/playbooks"},
             {"/home/ann", "/home/ann", "~"},
             {"/home/ann", "/home/anna/playbooks", "/home/anna/playbooks"},
             {"/home/ann", "/home/ann/\xff", "~/\uFFFD"},
             {"/", "/usr/bin/blender", "/usr/bin/blender"},
             {std::nullopt, "/home/ann", "/home/ann"},
         }) {
        // shorten_home takes HOME from the environment, so each row sets its own before the call.
        ScopedVariable variable("HOME", home);
        EXPECT_EQ(shorten_home(path), shown);
    }
}

TEST(PercentDecode, IsStrict) {
    // The s suffix keeps the final NUL that %00 decodes to; a plus sign stays a plus.
    EXPECT_EQ(percent_decode("a+b%20%2b%2B%C3%A9%00"), "a+b ++é\0"s);
    EXPECT_EQ(percent_decode(""), "");
    // %C3 is a well-formed escape but only half of a UTF-8 character, so it is refused too.
    for (auto bad : {"%", "a%2", "%+1", "%g0", "%C3"})
        EXPECT_EQ(percent_decode(bad), std::nullopt) << bad;
}

} // namespace
} // namespace vesk_app_lib
