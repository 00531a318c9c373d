/*
 * Puts questions to a user through an Ask on background threads and answers, replaces or stops
 * them from the test's thread. Each question reports its showing and its end over one channel,
 * whose order is part of what is checked.
 */
#include "app/user_browse/ask.hpp"
#include "harness/expect.hpp"

#include <future>

namespace vesk_app_lib::user_browse {
namespace {

struct Asking : testing::Test {
    Ask ask;
    Channel<std::string> shown;
    std::stop_source stop;

    std::future<std::optional<Answer>> start(const std::string& name) {
        auto answer = std::async(std::launch::async, [this, name] {
            return ask.wait([&] { shown.send(name); }, [&] { shown.send(name + " over"); }, stop.get_token());
        });
        // Waiting for the name ensures that the question is pending before the test goes on.
        EXPECT_EQ(shown.receive(), name);
        return answer;
    }
};

TEST_F(Asking, TheEndOfAReplacedAskLeavesTheNewOneWaiting) {
    auto first = start("first");
    auto second = start("second");
    EXPECT_EQ(first.get(), Answer::skipped);

    EXPECT_TRUE(ask.answer(Answer::done));
    EXPECT_FALSE(ask.answer(Answer::skipped));
    EXPECT_EQ(second.get(), Answer::done);
    // The replaced question never reports its end: "first over" would have come out of the channel
    // before this.
    EXPECT_EQ(shown.receive(), "second over");
}

TEST_F(Asking, AnAskThatWasGivenUpTakesNoAnswer) {
    auto answer = start("ask");
    stop.request_stop();
    EXPECT_EQ(answer.get(), std::nullopt);
    EXPECT_EQ(shown.receive(), "ask over");
    EXPECT_FALSE(ask.answer(Answer::closed));
}

} // namespace
} // namespace vesk_app_lib::user_browse
