/*
 * Runs blocking work on threads and ends it cooperatively, through stop tokens. TimeLimit merges a
 * timer and an outer token into one token, while Tasks owns threads that share one stop source.
 * WorkQueue runs its workers as Tasks fed by a channel.
 */
#include "support/tasks.hpp"

#include <condition_variable>

namespace vesk_core {

Failure stopped() {
    return fail("stopped");
}

Duration whole_seconds(std::uint64_t seconds) {
    constexpr std::uint64_t ten_years = 10ull * 365 * 86400;
    // Capped before the conversion, since multiplying a huge count by 1000 for milliseconds would
    // overflow.
    return std::chrono::seconds(std::min(seconds, ten_years));
}

bool sleep_for(Duration duration, const std::stop_token& stop) {
    std::mutex mutex;
    std::unique_lock lock(mutex);
    std::condition_variable_any().wait_for(lock, stop, duration, [] { return false; });
    return !stop.stop_requested();
}

TimeLimit::TimeLimit(Duration limit, const std::stop_token& outer)
    : on_outer_stop_(outer, [this] { source_.request_stop(); }),
      timer_([this, limit](const std::stop_token& ended) {
          if (sleep_for(limit, ended))
              expire();
      }) {}

void TimeLimit::expire() {
    if (source_.stop_requested())
        return;
    // Set before the token fires, so that whoever sees it fire finds expired() true.
    expired_ = true;
    source_.request_stop();
}

Tasks::~Tasks() {
    stop();
    wait();
}

void Tasks::start(std::function<void(std::stop_token)> work) {
    std::lock_guard lock(mutex_);
    tasks_.remove_if([](const Task& task) { return task.done.load(); });
    auto& task = tasks_.emplace_back();
    task.thread = std::jthread([&task, work = std::move(work), stop = source_.get_token()]() mutable {
        // The callable is destroyed before `done` is set, so start() never joins a thread still
        // releasing captures.
        std::exchange(work, nullptr)(stop);
        task.done = true;
    });
}

void Tasks::stop() {
    source_.request_stop();
}

void Tasks::wait() {
    while (true) {
        // start() needs the lock, so joining under it would block tasks that start others; the
        // loop then collects those.
        std::list<Task> running; // joined as it goes out of scope, outside the lock
        {
            std::lock_guard lock(mutex_);
            running.swap(tasks_);
        }
        if (running.empty())
            return;
    }
}

WorkQueue::WorkQueue(int threads) {
    for (int thread = 0; thread < threads; ++thread) {
        workers_.start([this](const std::stop_token& stop) {
            while (auto job = jobs_.receive())
                (*job)(stop);
        });
    }
}

WorkQueue::~WorkQueue() {
    jobs_.close();
}

} // namespace vesk_core
