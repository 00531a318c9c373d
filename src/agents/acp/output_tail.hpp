// The last things that a long-lived child printed, for saying why it failed.
#pragma once

#include "support/descriptor.hpp"

#include <deque>
#include <functional>

namespace vesk_core::acp {

// Reads the pipe to its end or until the token fires. Lines arrive as valid UTF-8; endless ones are left out.
void each_line(Descriptor& pipe, const std::stop_token& stop,
               const std::function<void(std::string_view)>& on_line);

class OutputTail {
public:
    explicit OutputTail(std::size_t lines) : capacity_(lines) {}

    // Blank lines do not count.
    void add(std::string_view line);
    std::string text() const;

private:
    std::size_t capacity_;
    std::deque<std::string> lines_;
};

} // namespace vesk_core::acp
