// An open file, pipe or socket. Errors are the system's text alone; callers say what they were doing.
#pragma once

#include "support/result.hpp"

#include <poll.h>

#include <limits>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace vesk_core {

// The system's text for errno.
Failure system_failure();

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    ~Descriptor() { close(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void close();

    // Only a non-blocking descriptor can be stopped while it waits.
    void set_non_blocking();

    // How many bytes were read into the buffer: at least one, or none at the end.
    Result<std::size_t> read(std::span<char> buffer, const std::stop_token& stop = {});
    Result<> write(std::string_view bytes, const std::stop_token& stop = {});

private:
    int fd_ = -1;
};

// Appends what a non-blocking descriptor holds right now, at most `most` bytes, and closes it at its end.
void drain(Descriptor& source, std::string& bytes, std::size_t most = std::string::npos);

// Waits until one of the descriptors is ready and fills in `revents`; negative ones are passed over.
Result<> wait_until_ready(std::span<pollfd> descriptors, const std::stop_token& stop);

// Cuts a stream into lines. The bytes are passed on as they are, UTF-8 or not.
class LineReader {
public:
    explicit LineReader(Descriptor& source, std::size_t max_line = std::numeric_limits<std::size_t>::max())
        : source_(source), max_line_(max_line) {}

    // The next line without its line feed (the last may lack one); none at the end of the stream. A line
    // beyond the limit is an error as soon as that is known, and the next call goes on after it.
    Result<std::optional<std::string>> next(const std::stop_token& stop = {});
    // Whether the last call failed on a line beyond the limit rather than on reading.
    bool passed_over_line() const { return passed_over_; }

private:
    Descriptor& source_;
    std::size_t max_line_;
    std::vector<char> buffer_ = std::vector<char>(64 * 1024);
    std::string_view unread_; // of buffer_
    std::string line_;
    bool skipping_ = false;
    bool passed_over_ = false;
};

} // namespace vesk_core
