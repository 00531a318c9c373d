// Plain blocking code on threads, stopped through stop tokens.
#pragma once

#include "support/channel.hpp"
#include "support/result.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <stop_token>
#include <thread>

namespace vesk_core {

using Duration = std::chrono::milliseconds;

// What an operation gives when its stop token fired.
Failure stopped();

// A number of seconds from a settings file, however large, as a time that can be waited for.
Duration whole_seconds(std::uint64_t seconds);

// Waits that long; false when the token fired first.
bool sleep_for(Duration duration, const std::stop_token& stop);

// A token that fires by itself after a time, and earlier when the given one does.
class TimeLimit {
public:
    explicit TimeLimit(Duration limit, const std::stop_token& outer = {});

    std::stop_token token() const { return source_.get_token(); }
    // Whether it was the time that fired the token.
    bool expired() const { return expired_; }
    // Ends the time now.
    void expire();

private:
    std::stop_source source_;
    std::atomic<bool> expired_ = false;
    std::stop_callback<std::function<void()>> on_outer_stop_;
    std::jthread timer_;
};

// The result of `work(token)` under a time limit; `late` is the error when the time ran out.
template <class Work>
auto within(Duration time, std::string late, const std::stop_token& stop, Work&& work) {
    TimeLimit limit(time, stop);
    auto result = work(limit.token());
    if (!result && limit.expired())
        result.error() = std::move(late);
    return result;
}

// Tasks that each have a thread. They are stopped and waited for when the group ends.
class Tasks {
public:
    Tasks() = default;
    ~Tasks();

    // After `stop`, a task still runs, with a token that has already fired.
    void start(std::function<void(std::stop_token)> work);
    void stop();
    // Waits until every task has ended, those that tasks started included.
    void wait();

private:
    struct Task {
        std::atomic<bool> done = false;
        std::jthread thread;
    };

    std::stop_source source_;
    std::mutex mutex_;
    std::list<Task> tasks_;
};

// A fixed number of threads that take jobs in the order of their arrival. At its end the jobs still queued
// are run, with a token that has fired.
class WorkQueue {
public:
    using Job = std::function<void(std::stop_token)>;

    explicit WorkQueue(int threads);
    ~WorkQueue();

    void add(Job job) { jobs_.send(std::move(job)); }

private:
    Channel<Job> jobs_;
    Tasks workers_;
};

} // namespace vesk_core
