// A queue between threads.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>

namespace vesk_core {

template <class T>
class Channel {
public:
    // Never waits. False when the channel is closed.
    bool send(T value) {
        std::lock_guard lock(mutex_);
        if (closed_)
            return false;
        queue_.push_back(std::move(value));
        changed_.notify_one();
        return true;
    }

    // The next value. None when there is none and the token has fired or the channel is closed.
    std::optional<T> receive(const std::stop_token& stop = {}) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, stop, [&] { return closed_ || !queue_.empty(); });
        if (queue_.empty())
            return std::nullopt;
        std::optional<T> value(std::move(queue_.front()));
        queue_.pop_front();
        return value;
    }

    // What was sent before can still be received.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<T> queue_;
    bool closed_ = false;
};

} // namespace vesk_core
