#include "app/one_window.hpp"

#include "support/environment.hpp"
#include "support/glib.hpp"
#include "support/tasks.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <deque>

namespace vesk_app_lib {
namespace {

constexpr char lock_name[] = "vesk.lock";
constexpr char socket_name[] = "vesk.socket";
// The window answers as soon as it serves, which it does once it has read the login shell's PATH.
constexpr std::chrono::seconds answer_wait{15};
// What an update's restart gives the process before it to put its work away.
constexpr std::chrono::seconds former_self_wait{30};
constexpr std::chrono::milliseconds retry_pause{20};
constexpr std::size_t longest_startup_id = 4096;

// Through the process's own link to the folder: the folder's path may be longer than an address holds.
sockaddr_un address_in(const Descriptor& folder) {
    sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
    fmt::format_to_n(address.sun_path, sizeof address.sun_path - 1, "/proc/self/fd/{}/{}", folder.get(),
                     socket_name);
    return address;
}

Result<Descriptor> local_socket() {
    Descriptor made(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!made)
        return system_failure();
    return made;
}

Result<bool> take_lock(const Descriptor& file) {
    if (flock(file.get(), LOCK_EX | LOCK_NB) == 0)
        return true;
    if (errno == EWOULDBLOCK || errno == EINTR)
        return false;
    return system_failure();
}

Result<Descriptor> listen_in(const Descriptor& folder) {
    // Whoever made it before has ended, or it would hold the lock still.
    unlinkat(folder.get(), socket_name, 0);
    auto socket = TRY(local_socket());
    auto address = address_in(folder);
    // The umask decides the mode that it is made with; until it listens, nobody can connect.
    if (bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        fchmodat(folder.get(), socket_name, S_IRUSR | S_IWUSR, 0) != 0 ||
        listen(socket.get(), SOMAXCONN) != 0)
        return system_failure();
    return socket;
}

// The desktop's token for the launch, which lets the window that comes forward take the focus.
std::string startup_id() {
    auto id = environment_variable("DESKTOP_STARTUP_ID");
    if (!id || id->empty())
        id = environment_variable("XDG_ACTIVATION_TOKEN");
    auto line = id.value_or("");
    return line.substr(0, std::min(line.find('\n'), longest_startup_id));
}

enum class Reply {
    none,
    shown,
    // It answered, but had no window to show: it is starting, or ending.
    nothing_shown,
};

// What the window that has the folder answered. It may not listen yet, or be ending.
Reply asked_to_front(const Descriptor& folder, const std::stop_token& stop) {
    auto socket = local_socket();
    auto address = address_in(folder);
    if (!socket || connect(socket->get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        !socket->write(startup_id() + '\n', stop))
        return Reply::none;
    char answer = 0;
    auto read = socket->read({&answer, 1}, stop);
    if (!read)
        return Reply::none;
    return *read == 1 ? Reply::shown : Reply::nothing_shown;
}

// Tries until it is given a value or the time is up.
template <class T, class Attempt>
Result<std::optional<T>> keep_trying(Duration patience, Attempt attempt) {
    TimeLimit limit(patience);
    do {
        if (auto done = TRY(attempt(limit.token())))
            return done;
    } while (sleep_for(retry_pause, limit.token()));
    return std::nullopt;
}

using Clock = std::chrono::steady_clock;

// A later start, until it has said what it wants.
struct Caller {
    Descriptor socket;
    Clock::time_point until;
    std::string line;
};

// Reads what the caller has sent so far, and answers once it has all of it. True when the caller is done
// with, whichever way.
bool attend(Caller& caller, const Present& present) {
    std::array<char, 512> buffer{};
    auto count = ::read(caller.socket.get(), buffer.data(), buffer.size());
    if (count < 0)
        return errno != EAGAIN && errno != EINTR;
    std::string_view got(buffer.data(), count);
    auto end = got.find('\n');
    caller.line += got.substr(0, end);
    if (count == 0 || caller.line.size() > longest_startup_id)
        return true;
    if (end == std::string_view::npos)
        return false;
    // A caller that is told nothing hears the end of the stream, and asks again.
    if (present(caller.line))
        send(caller.socket.get(), "\n", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    return true;
}

// Waits until one of them is ready or the time is up; false when the token fired.
bool wait_for(std::vector<pollfd>& waiting, std::optional<Clock::time_point> until, const Cancellable& stop) {
    waiting.push_back({g_cancellable_get_fd(stop.get()), POLLIN, 0});
    int timeout = -1;
    if (until)
        timeout = static_cast<int>(
            std::chrono::ceil<std::chrono::milliseconds>(std::max(*until - Clock::now(), Clock::duration()))
                .count());
    while (poll(waiting.data(), waiting.size(), timeout) < 0)
        if (errno != EINTR)
            return false;
    return !g_cancellable_is_cancelled(stop.get());
}

// One thread for all of them: each caller is read as far as it has written, and none waits for another.
void serve_callers(int listening, const Present& present, const CallerLimits& limits,
                   const std::stop_token& stop) {
    Cancellable stopped(stop);
    Owned<GCancellable, g_cancellable_release_fd> polled(stopped.get());
    // In the order of their arrival, so the first is the first to run out of time.
    std::deque<Caller> callers;
    std::vector<pollfd> waiting;
    while (true) {
        waiting.assign(1, {listening, POLLIN, 0});
        for (const auto& caller : callers)
            waiting.push_back({caller.socket.get(), POLLIN, 0});
        if (!wait_for(waiting, callers.empty() ? std::nullopt : std::optional(callers.front().until),
                      stopped))
            return;

        std::size_t index = 0;
        std::erase_if(callers, [&](Caller& caller) {
            bool ready = waiting.at(++index).revents != 0;
            return (ready && attend(caller, present)) || caller.until <= Clock::now();
        });
        if (waiting.front().revents == 0)
            continue;
        while (Descriptor caller{accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)}) {
            if (callers.size() >= limits.count)
                callers.pop_front();
            callers.push_back({std::move(caller), Clock::now() + limits.time, {}});
        }
        // Out of descriptors, the one waiting would be ready again at once.
        if (errno == EMFILE || errno == ENFILE)
            sleep_for(retry_pause, stop);
    }
}

} // namespace

Result<std::optional<OneWindow>> OneWindow::claim(const fs::path& data, Arrival arrival) {
    TRY(create_folder(data).context(data.native()));
    Descriptor folder(open(data.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    Descriptor lock(folder ? openat(folder.get(), lock_name, O_RDWR | O_CREAT | O_CLOEXEC, 0600) : -1);
    if (!lock)
        return fail("{}: {}", (data / lock_name).native(), system_failure().value());

    enum class Found { lock, window };
    bool heard = false;
    auto lock_only = [&](const std::stop_token&) -> Result<std::optional<Found>> {
        return TRY(take_lock(lock)) ? std::optional(Found::lock) : std::nullopt;
    };
    auto lock_or_window = [&](const std::stop_token& stop) -> Result<std::optional<Found>> {
        if (auto taken = TRY(lock_only(stop)))
            return taken;
        auto reply = asked_to_front(folder, stop);
        heard = heard || reply == Reply::nothing_shown;
        return reply == Reply::shown ? std::optional(Found::window) : std::nullopt;
    };
    auto found =
        arrival == Arrival::restarted ? TRY(keep_trying<Found>(former_self_wait, lock_only)) : std::nullopt;
    if (!found)
        found = TRY(keep_trying<Found>(answer_wait, lock_or_window));
    // Alive but with no window, it is starting or ending, and given the time that a restart gives it.
    if (!found && heard)
        found = TRY(keep_trying<Found>(former_self_wait, lock_or_window));
    if (!found && heard)
        return fail(
            "Vesk is open on {} already, but has been starting or closing for too long; start it again "
            "in a while",
            data.native());
    if (!found)
        return fail("Vesk is open on {} already, but its window doesn't answer", data.native());
    if (*found == Found::window)
        return std::nullopt;
    // Some file systems hold no sockets: the folder is still this window's alone.
    auto socket = listen_in(folder);
    if (!socket)
        warn("later starts can't bring this window to the front: {}", socket.error());
    return OneWindow(std::move(folder), std::move(lock),
                     std::move(socket).to_optional().value_or(Descriptor()));
}

OneWindow::~OneWindow() {
    if (serving_.joinable()) {
        serving_.request_stop();
        serving_.join();
    }
    // While the lock is held, so that it cannot be another window's.
    if (lock_)
        unlinkat(folder_.get(), socket_name, 0);
}

void OneWindow::serve(Present present, CallerLimits limits) {
    if (!socket_)
        return;
    serving_ =
        std::jthread([socket = socket_.get(), present = std::move(present),
                      limits](const std::stop_token& stop) { serve_callers(socket, present, limits, stop); });
}

} // namespace vesk_app_lib
