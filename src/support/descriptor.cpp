/*
 * Reads, writes and waits on descriptors in such a way that a stop token can end the wait. Reading
 * and writing try the system call first; when it fails with EAGAIN or EINTR they wait in
 * wait_until_ready and try again. That function polls the caller's descriptors together with one
 * that a stop makes readable. LineReader builds its lines on these reads. Errors travel in errno
 * from the failed call to system_failure, so nothing that changes errno may come between.
 */
#include "support/descriptor.hpp"

#include "support/glib.hpp"
#include "support/tasks.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

namespace vesk_core {
namespace {

// After a failed read or write: waits if that is all it takes to try again.
Result<> wait_to_retry(int fd, short event, const std::stop_token& stop) {
    if (errno != EAGAIN && errno != EINTR)
        return system_failure();
    pollfd wanted{fd, event, 0};
    return wait_until_ready({&wanted, 1}, stop);
}

} // namespace

Failure system_failure() {
    return Failure(std::generic_category().message(errno));
}

// After the swap the other object holds the old descriptor, which is closed now rather than when
// that object ends.
Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    other.close();
    return *this;
}

void Descriptor::close() {
    // Forgetting the number keeps a second close, the destructor's say, from closing a file that
    // has since been given the same number.
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

void Descriptor::set_non_blocking() {
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

Result<std::size_t> Descriptor::read(std::span<char> buffer, const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        if (auto count = ::read(fd_, buffer.data(), buffer.size()); count >= 0)
            return static_cast<std::size_t>(count);
        TRY(wait_to_retry(fd_, POLLIN, stop));
    }
    return stopped();
}

Result<> Descriptor::write(std::string_view bytes, const std::stop_token& stop) {
    while (!bytes.empty()) {
        // A write may take only part: of 10 bytes it may take 4, and the loop goes on with the
        // other 6.
        if (auto count = ::write(fd_, bytes.data(), bytes.size()); count >= 0)
            bytes.remove_prefix(count);
        else
            TRY(wait_to_retry(fd_, POLLOUT, stop));
    }
    return {};
}

Result<> wait_until_ready(std::span<pollfd> descriptors, const std::stop_token& stop) {
    Cancellable cancellable(stop);
    std::vector<pollfd> all(descriptors.begin(), descriptors.end());
    all.push_back({g_cancellable_get_fd(cancellable.get()), POLLIN, 0});
    // Declared after the cancellable, so that its descriptor is released first, on every way out.
    Owned<GCancellable, g_cancellable_release_fd> polled(cancellable.get());

    while (poll(all.data(), all.size(), -1) < 0)
        if (errno != EINTR)
            return system_failure();
    // A stop wins even when a descriptor is ready as well.
    if (stop.stop_requested())
        return stopped();
    // The last entry is the cancellable's own and is left out.
    std::copy(all.begin(), all.end() - 1, descriptors.begin());
    return {};
}

Result<std::optional<std::string>> LineReader::next(const std::stop_token& stop) {
    passed_over_ = false;
    while (true) {
        if (unread_.empty())
            unread_ = {buffer_.data(), TRY(source_.read(buffer_, stop))};
        // Still empty after a read means the end. A last line without a line feed is handed out
        // first, and the next call gives none.
        if (unread_.empty())
            return line_.empty() ? std::nullopt : std::optional(std::exchange(line_, {}));

        // Without a line feed the piece is all that is unread. From "ab\ncd" it is "ab", and three
        // bytes are taken off, leaving "cd".
        auto piece = unread_.substr(0, unread_.find('\n'));
        bool ends_line = piece.size() < unread_.size();
        unread_.remove_prefix(piece.size() + ends_line);
        if (skipping_) {
            skipping_ = !ends_line;
        } else if (line_.size() + piece.size() > max_line_) {
            line_ = {};
            // If the line feed is not in this piece, later calls drop bytes until they have passed
            // it.
            skipping_ = !ends_line;
            passed_over_ = true;
            return fail("a line is longer than {} bytes", max_line_);
        } else {
            line_ += piece;
            if (ends_line)
                return std::optional(std::exchange(line_, {}));
        }
    }
}

void drain(Descriptor& source, std::string& bytes, std::size_t most) {
    char buffer[64 * 1024];
    for (std::size_t total = 0; source && total < most;) {
        auto count = read(source.get(), buffer, sizeof buffer);
        if (count < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // The end and a real error both close the source, which is how the caller learns that no
        // more will come.
        if (count <= 0)
            return source.close();
        bytes.append(buffer, count);
        total += count;
    }
}

} // namespace vesk_core
