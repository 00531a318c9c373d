#include "app/one_window.hpp"

#include "support/environment.hpp"
#include "support/tasks.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vesk_app_lib {
namespace {

constexpr char lock_name[] = "vesk.lock";
constexpr char socket_name[] = "vesk.socket";
// The window answers as soon as it serves, which it does once it has read the login shell's PATH.
constexpr std::chrono::seconds answer_wait{15};
// What an update's restart gives the process before it to put its work away.
constexpr std::chrono::seconds former_self_wait{30};
constexpr std::chrono::milliseconds retry_pause{20};
// What a later start may take of the window's time.
constexpr std::chrono::seconds caller_wait{5};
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
    if (bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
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

// Whether the window that has the folder answered. It may not listen yet, or be ending.
bool asked_to_front(const Descriptor& folder, const std::stop_token& stop) {
    auto socket = local_socket();
    auto address = address_in(folder);
    if (!socket || connect(socket->get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        !socket->write(startup_id() + '\n', stop))
        return false;
    char answer = 0;
    auto read = socket->read({&answer, 1}, stop);
    return read && *read == 1;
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

void answer(Descriptor caller, const std::function<void(const std::string&)>& present,
            const std::stop_token& stop) {
    TimeLimit limit(caller_wait, stop);
    LineReader lines(caller, longest_startup_id);
    auto id = lines.next(limit.token());
    if (!id || !*id)
        return;
    present(**id);
    ignore(caller.write("\n", limit.token()));
}

} // namespace

Result<std::optional<OneWindow>> OneWindow::claim(const fs::path& data, Arrival arrival) {
    TRY(create_folder(data).context(data.native()));
    Descriptor folder(open(data.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    Descriptor lock(folder ? openat(folder.get(), lock_name, O_RDWR | O_CREAT | O_CLOEXEC, 0600) : -1);
    if (!lock)
        return fail("{}: {}", (data / lock_name).native(), system_failure().value());

    enum class Found { lock, window };
    auto lock_only = [&](const std::stop_token&) -> Result<std::optional<Found>> {
        return TRY(take_lock(lock)) ? std::optional(Found::lock) : std::nullopt;
    };
    auto lock_or_window = [&](const std::stop_token& stop) -> Result<std::optional<Found>> {
        if (auto taken = TRY(lock_only(stop)))
            return taken;
        return asked_to_front(folder, stop) ? std::optional(Found::window) : std::nullopt;
    };
    auto found =
        arrival == Arrival::restarted ? TRY(keep_trying<Found>(former_self_wait, lock_only)) : std::nullopt;
    if (!found)
        found = TRY(keep_trying<Found>(answer_wait, lock_or_window));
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

void OneWindow::serve(std::function<void(const std::string& startup_id)> present) {
    if (!socket_)
        return;
    serving_ = std::jthread([socket = socket_.get(),
                             present = std::move(present)](const std::stop_token& stop) {
        while (true) {
            pollfd waiting{socket, POLLIN, 0};
            if (!wait_until_ready({&waiting, 1}, stop))
                return;
            if (Descriptor caller(accept4(socket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)); caller)
                answer(std::move(caller), present, stop);
        }
    });
}

} // namespace vesk_app_lib
