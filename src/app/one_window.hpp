// One window for each data folder. The window holds a lock on a file in the folder for as long as it lives,
// which the kernel lets go of however the process ends, and listens on a socket beside it that only its user
// may reach. A later start on the same folder, by whatever path, asks that window to the front and ends,
// having touched nothing; when it has nothing to show, starting or ending, the later start waits for the
// lock.
#pragma once

#include "app/core.hpp"
#include "support/descriptor.hpp"
#include "support/files.hpp"
#include "support/tasks.hpp"

#include <functional>
#include <thread>

namespace vesk_app_lib {

enum class Arrival {
    started,
    // By an update: the process before may not have let go of the folder yet.
    restarted,
};

// What the later starts may take of the window, between them. Each says what it wants as soon as it is
// connected, so only a caller that says nothing meets these.
struct CallerLimits {
    Duration time = std::chrono::seconds(5);
    // Beyond this, the caller that has waited longest is let go.
    std::size_t count = 64;
};

// Brings this process's window, or what it shows in its place, to the front; false when it has none to show.
using Present = std::function<bool(const std::string& startup_id)>;

class OneWindow {
public:
    // None when a window has the folder already and came to the front. Restarted, it waits a while for the
    // folder to be let go of first.
    static Result<std::optional<OneWindow>> claim(const fs::path& data, Arrival arrival);

    OneWindow(OneWindow&&) = default;
    ~OneWindow();

    // From now on runs `present` for each later start, with the id by which its launcher knows it (empty
    // when it has none), on a thread of its own. No caller waits for another.
    void serve(Present present, CallerLimits limits = {});

private:
    OneWindow(Descriptor folder, Descriptor lock, Descriptor socket)
        : folder_(std::move(folder)), lock_(std::move(lock)), socket_(std::move(socket)) {}

    Descriptor folder_;
    Descriptor lock_;
    Descriptor socket_;
    std::jthread serving_;
};

} // namespace vesk_app_lib
