#include "support/process.hpp"

#include "support/glib.hpp"
#include "support/guarded.hpp"
#include "support/keeper_file.hpp"
#include "support/kept_child.hpp"
#include "support/tasks.hpp"
#include "support/text.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <system_error>
#include <thread>

namespace vesk_core {
namespace {

constexpr std::size_t errors_kept = 64 * 1024;
// A killed child is reaped at once, unless a tracer holds it; then it is left to be reaped later.
constexpr auto reaping_time = std::chrono::milliseconds(500);
constexpr auto reaping_pause = std::chrono::milliseconds(10);

struct Origin {
    pid_t parent;
    Reach reach;
    char* const* argv = nullptr; // the keeper's
    char* const* envp = nullptr;
};

int pidfd_open(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Runs in the child, between fork and exec.
void detach(void* data) {
    const auto& origin = *static_cast<const Origin*>(data);
    setsid();
    // A keeper watches our process. Any other child is held, waited for and ended by the thread that
    // started it, so it may as well die with that thread.
    if (origin.reach == Reach::group) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != origin.parent)
            _exit(1);
    }
    std::signal(SIGPIPE, SIG_DFL);
    if (origin.argv)
        keeper::run_keeper(origin.argv, origin.envp);
}

// Those that could not be waited for when they were let go of.
Guarded<std::vector<pid_t>> unreaped;

void reap_the_unreaped() {
    std::erase_if(*unreaped.lock(), [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

// Reaps the child within the bound. A traced child that has ended can be reaped only once its tracer lets
// go of it, and one that is not ours to reap within the bound is waited for on a thread of its own.
void reap(pid_t pid) {
    reap_the_unreaped();
    for (auto until = std::chrono::steady_clock::now() + reaping_time;;) {
        pid_t reaped = waitpid(pid, nullptr, WNOHANG);
        if (reaped == pid || (reaped < 0 && errno != EINTR))
            return;
        if (std::chrono::steady_clock::now() >= until)
            break;
        std::this_thread::sleep_for(reaping_pause);
    }
    try {
        std::thread([pid] {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread can be made now: a later reaping takes it along.
        unreaped.lock()->push_back(pid);
    }
}

bool holds_nul(const Command& command) {
    auto all = command.program + join(command.args, "") + command.folder.native();
    for (const auto& [name, value] : command.env)
        all += name + value;
    return all.find('\0') != std::string::npos;
}

Result<Owned<char*, g_strfreev>> environment_of(const Command& command) {
    Owned<char*, g_strfreev> variables(g_get_environ());
    for (const auto& [name, value] : command.env) {
        if (name.empty() || contains(name, "="))
            return fail("{} can't be the name of an environment variable", in_quotes(name));
        variables.reset(g_environ_setenv(variables.release(), name.c_str(), value.c_str(), true));
    }
    return variables;
}

// GLib words it "Failed to execute child process “x” (reason)"; callers name the program themselves.
Failure spawn_failure(const GlibError& error) {
    auto text = error.failure().value();
    auto reason = text.rfind(" (");
    if (error.is(G_SPAWN_ERROR, G_SPAWN_ERROR_CHDIR) || reason == std::string::npos || !text.ends_with(')'))
        return Failure(text);
    return Failure(text.substr(reason + 2, text.size() - reason - 3));
}

// At most one pipe's worth at a time.
constexpr std::size_t largest_pipe = 1 << 20;

// Writes what the pipe takes right now. A child that does not read its input is free not to.
void feed(Descriptor& pipe, std::string_view& bytes) {
    auto count = pipe && !bytes.empty() ? write(pipe.get(), bytes.data(), bytes.size()) : 0;
    if (count >= 0)
        bytes.remove_prefix(count);
    if (bytes.empty() || (count < 0 && errno != EAGAIN && errno != EINTR))
        pipe.close();
}

// Keeps the end of a child's standard error and reports its lines.
class ErrorLog {
public:
    explicit ErrorLog(const RunOptions& options) : on_line_(options.on_error_line) {}

    void add(std::string_view bytes) {
        kept_ += bytes;
        kept_.erase(0, kept_.size() - std::min(kept_.size(), errors_kept));
        if (!on_line_)
            return;
        for (char byte : bytes) {
            if (byte != '\n')
                line_ += byte;
            if (byte == '\n' || line_.size() >= errors_kept)
                report_line();
        }
    }

    std::string finish() {
        if (!line_.empty())
            report_line();
        return lossy_utf8(kept_);
    }

private:
    void report_line() {
        if (line_.ends_with('\r'))
            line_.pop_back();
        on_line_(lossy_utf8(std::exchange(line_, {})));
    }

    const std::function<void(std::string_view)>& on_line_;
    std::string kept_;
    std::string line_;
};

} // namespace

std::string ExitStatus::text() const {
    if (code)
        return fmt::format("exit status: {}", *code);
    const char* name = sigabbrev_np(signal);
    return name ? fmt::format("signal: {} (SIG{})", signal, name) : fmt::format("signal: {}", signal);
}

Result<Child> Child::start(const Command& command, const Descriptor* log) {
    if (holds_nul(command))
        return fail("the command holds a NUL character");
    // Writing to a child that has gone must be an error, not our end.
    std::signal(SIGPIPE, SIG_IGN);

    bool kept = command.reach == Reach::all;
    Descriptor keeper;
    if (kept)
        keeper = TRY(keeper::runnable());
    auto parent = std::to_string(getpid());
    std::vector<const char*> argv;
    if (kept)
        argv = {keeper::program_name, parent.c_str()};
    argv.push_back(command.program.c_str());
    for (const auto& arg : command.args)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    auto variables = TRY(environment_of(command));
    Descriptor report, report_end;
    if (kept) {
        // A socket, which unlike a pipe cannot be opened again through /proc.
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return system_failure();
        report = Descriptor(ends[0]);
        report_end = Descriptor(ends[1]);
    }
    int kept_fds[] = {report_end.get(), keeper.get()};
    int kept_targets[] = {keeper::report_descriptor, keeper::keeper_descriptor};

    constexpr auto flags =
        GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH_FROM_ENVP | G_SPAWN_CLOEXEC_PIPES);
    Origin origin{getpid(), command.reach};
    if (kept) {
        origin.argv = const_cast<char* const*>(argv.data());
        origin.envp = variables.get();
    }
    GPid pid = 0;
    int input = -1, output = -1, errors = -1;
    GlibError error;
    int log_fd = log ? log->get() : -1;
    auto pipe_to = [&](int& end) { return log ? nullptr : &end; };
    if (!g_spawn_async_with_pipes_and_fds(command.folder.empty() ? nullptr : command.folder.c_str(),
                                          argv.data(), variables.get(), flags, detach, &origin, -1, log_fd,
                                          log_fd, kept_fds, kept_targets, kept ? 2 : 0, &pid, pipe_to(input),
                                          pipe_to(output), pipe_to(errors), error.out()))
        return spawn_failure(error);
    report_end.close();

    Child child;
    child.pid_ = pid;
    child.reach_ = command.reach;
    child.input = Descriptor(input);
    child.output = Descriptor(output);
    child.errors = Descriptor(errors);
    for (auto* pipe : {&child.input, &child.output, &child.errors})
        pipe->set_non_blocking();
    child.exited_ = Descriptor(pidfd_open(pid));
    if (!child.exited_)
        return system_failure();
    if (kept) {
        child.report_ = keeper::Report(std::move(report));
        TRY(child.report_.await_start(pid));
    }
    return child;
}

Child::Child(Child&& other) noexcept
    : input(std::move(other.input)), output(std::move(other.output)), errors(std::move(other.errors)),
      pid_(std::exchange(other.pid_, 0)), reach_(other.reach_), exited_(std::move(other.exited_)),
      report_(std::move(other.report_)), group_spared_(other.group_spared_) {}

Child::~Child() {
    if (pid_ == 0)
        return;
    if (!group_spared_)
        kill();
    // A keeper that was stopped, or that cannot end, must not hold us: past its time it is killed.
    if (reach_ == Reach::all) {
        auto until = std::chrono::steady_clock::now() + keeper::longest_end;
        pollfd exited{exited_.get(), POLLIN, 0};
        for (auto remaining = keeper::longest_end; exited.revents == 0 && remaining.count() > 0;) {
            poll(&exited, 1, static_cast<int>(remaining.count()));
            remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
        }
        if (exited.revents == 0)
            ::kill(pid_, SIGKILL);
    }
    reap(pid_);
}

Result<ExitStatus> Child::wait(const std::stop_token& stop) {
    pollfd exited{exited_.get(), POLLIN, 0};
    TRY(wait_until_ready({&exited, 1}, stop));
    // The child is reaped only by the destructor: until then no other process can take its group's number.
    // One that has ended may yet be held by a tracer, and can't be waited for until it lets go.
    while (true) {
        siginfo_t info{};
        if (waitid(P_PID, pid_, &info, WEXITED | WNOWAIT | WNOHANG) != 0)
            return system_failure();
        if (info.si_pid == pid_)
            return info.si_code == CLD_EXITED ? ExitStatus{.code = info.si_status}
                                              : ExitStatus{.signal = info.si_status};
        if (!sleep_for(reaping_pause, stop))
            return stopped();
    }
}

void Child::part() {
    if (pid_ != 0 && reach_ == Reach::all)
        report_.part();
}

void Child::kill() const {
    if (pid_ != 0 && reach_ == Reach::all) {
        ::kill(pid_, SIGTERM);
        // One that its program stopped would hold the SIGTERM until it went on.
        ::kill(pid_, SIGCONT);
    } else if (pid_ != 0) {
        killpg(pid_, SIGKILL);
    }
}

keeper::Account Child::read_account() {
    return reach_ == Reach::all ? report_.read_account() : keeper::Account{};
}

Result<Finished> run_command(const Command& command, const std::stop_token& stop, const RunOptions& options) {
    auto child = TRY(Child::start(command));
    auto input = options.input;
    Finished finished;
    ErrorLog errors(options);

    for (bool exited = false; !exited;) {
        feed(child.input, input);
        pollfd events[] = {{child.exit_descriptor(), POLLIN, 0},
                           {child.input.get(), POLLOUT, 0},
                           {child.output.get(), POLLIN, 0},
                           {child.errors.get(), POLLIN, 0}};
        TRY(wait_until_ready(events, stop));
        exited = events[0].revents != 0;

        drain(child.output, finished.output, largest_pipe);
        if (finished.output.size() > options.max_output)
            return fail("it printed more than {} bytes", options.max_output);
        std::string new_errors;
        drain(child.errors, new_errors, largest_pipe);
        errors.add(new_errors);
    }
    finished.status = TRY(child.wait(stop));
    finished.errors = errors.finish();
    return finished;
}

Result<> end_with_parent() {
    pid_t parent = getppid();
    // Not PR_SET_PDEATHSIG, which follows the thread that started us: a thread pool's may end any time.
    Descriptor ended(pidfd_open(parent));
    // Had it ended before, we would already be someone else's.
    if (getppid() != parent)
        return fail("the program that started this one has ended");
    if (!ended)
        return system_failure();
    std::thread([ended = std::move(ended)] {
        pollfd watched{ended.get(), POLLIN, 0};
        while (poll(&watched, 1, -1) < 0 && errno == EINTR) {
        }
        ::kill(getpid(), SIGTERM);
    }).detach();
    return {};
}

} // namespace vesk_core
