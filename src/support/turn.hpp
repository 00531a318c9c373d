// For work that must not run twice at once, and that a second caller should not wait for.
#pragma once

#include <atomic>

namespace vesk_core {

// Raises the flag until the end of the scope; false when someone else has it raised.
class Turn {
public:
    explicit Turn(std::atomic<bool>& busy) : busy_(busy.exchange(true) ? nullptr : &busy) {}
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn() {
        if (busy_)
            *busy_ = false;
    }

    explicit operator bool() const { return busy_ != nullptr; }

private:
    std::atomic<bool>* busy_;
};

} // namespace vesk_core
