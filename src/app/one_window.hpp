// One window for each data folder. The window holds a lock on a file in the folder for as long as it lives,
// which the kernel lets go of however the process ends, and listens on a socket beside it. A later start on
// the same folder, by whatever path, asks that window to the front and ends, having touched nothing.
#pragma once

#include "app/core.hpp"
#include "support/descriptor.hpp"
#include "support/files.hpp"

#include <functional>
#include <thread>

namespace vesk_app_lib {

enum class Arrival {
    started,
    // By an update: the process before may not have let go of the folder yet.
    restarted,
};

class OneWindow {
public:
    // None when a window has the folder already and came to the front. Restarted, it waits a while for the
    // folder to be let go of first.
    static Result<std::optional<OneWindow>> claim(const fs::path& data, Arrival arrival);

    OneWindow(OneWindow&&) = default;
    ~OneWindow();

    // From now on runs `present` for each later start, with the id by which its launcher knows it (empty
    // when it has none), on a thread of its own.
    void serve(std::function<void(const std::string& startup_id)> present);

private:
    OneWindow(Descriptor folder, Descriptor lock, Descriptor socket)
        : folder_(std::move(folder)), lock_(std::move(lock)), socket_(std::move(socket)) {}

    Descriptor folder_;
    Descriptor lock_;
    Descriptor socket_;
    std::jthread serving_;
};

} // namespace vesk_app_lib
