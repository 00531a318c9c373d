// Noticing, in the middle of long work, that whoever asked for it has gone.
#pragma once

#include "support/descriptor.hpp"

#include <functional>
#include <thread>

namespace vesk_core {

// A token that fires when the other end of a pipe or socket is closed, and when the given one does.
class UntilHangUp {
public:
    // A TCP peer that closes only shows as one that has stopped sending.
    enum class Sign { closed = 0, stopped_sending = POLLRDHUP };

    UntilHangUp(const Descriptor& peer, Sign sign, const std::stop_token& outer = {})
        : on_outer_stop_(outer, [this] { source_.request_stop(); }),
          watcher_([this, watched = pollfd{peer.get(), static_cast<short>(sign), 0}](
                       const std::stop_token& stop) mutable {
              if (wait_until_ready({&watched, 1}, stop))
                  source_.request_stop();
          }) {}

    std::stop_token token() const { return source_.get_token(); }

private:
    std::stop_source source_;
    std::stop_callback<std::function<void()>> on_outer_stop_;
    std::jthread watcher_;
};

} // namespace vesk_core
