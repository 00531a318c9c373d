/*
 * Checks that background work is finished, and in what order, by letting its owner go out of scope
 * and then looking at what the jobs left behind. The channel is tested on a single thread, so its
 * values have to wait inside it.
 */
#include "harness/expect.hpp"
#include "support/channel.hpp"
#include "support/guarded.hpp"
#include "support/tasks.hpp"

namespace vesk_core {
namespace {

TEST(Tasks, EndingTheGroupStopsAndAwaitsEvenTasksThatTasksStarted) {
    Guarded<int> ended;
    Channel<int> silent;
    {
        Tasks tasks;
        tasks.start([&](const std::stop_token& stop) {
            // Nothing is ever sent, so this returns at the stop, and the inner task starts while
            // the group is already ending.
            silent.receive(stop);
            tasks.start([&](const std::stop_token& stop) {
                sleep_for(1h, stop);
                ++*ended.lock();
            });
            ++*ended.lock();
        });
    }
    EXPECT_EQ(ended.copy(), 2);
}

TEST(WorkQueue, RunsInOrderEvenWhatIsQueuedAtItsEnd) {
    std::vector<int> ran;
    {
        WorkQueue queue(1);
        // Sleeps until the queue's end stops it, so 1, 2 and 3 are still waiting by then.
        queue.add([](const std::stop_token& stop) { sleep_for(1h, stop); });
        for (int job : {1, 2, 3})
            queue.add([&, job](const std::stop_token&) { ran.push_back(job); });
    }
    EXPECT_THAT(ran, ElementsAre(1, 2, 3));
}

TEST(Channel, DeliversInOrderWhatWasSentBeforeItClosed) {
    Channel<int> channel;
    channel.send(1);
    channel.send(2);
    channel.close();
    EXPECT_FALSE(channel.send(3));
    EXPECT_EQ(channel.receive(), 1);
    EXPECT_EQ(channel.receive(), 2);
    EXPECT_EQ(channel.receive(), std::nullopt);
}

} // namespace
} // namespace vesk_core
