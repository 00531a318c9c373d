// The processes and the environment around a test.
#pragma once

#include "harness/expect.hpp"
#include "support/environment.hpp"
#include "support/files.hpp"
#include "support/text.hpp"

#include <unistd.h>

#include <cstdlib>

namespace vesk_core {

// A process that has ended but was not reaped yet does not count.
inline bool is_running(std::int64_t pid) {
    auto status = read_file(fmt::format("/proc/{}/stat", pid));
    return status && !contains(*status, ") Z ");
}

// What a kept script says to name itself, in a PID namespace of its keeper's or not: "pid:[N] PID START",
// with its start time as /proc/PID/stat gives it, since a namespace's name may come again once it has ended.
inline constexpr std::string_view tell_own_number =
    R"(echo $(readlink /proc/$$/ns/pid) $$ $(cut -d" " -f22 /proc/$$/stat))";

// The fields of /proc/PID/stat after the name, which may hold anything: state, parent, group, session, ...
// None once it has gone.
inline std::vector<std::string> stat_of(std::int64_t pid) {
    auto stat = read_file(fmt::format("/proc/{}/stat", pid)).value_or("");
    auto after_name = stat.rfind(')');
    std::vector<std::string> fields;
    if (after_name != std::string::npos)
        for (auto field : split_words(std::string_view(stat).substr(after_name + 1)))
            fields.emplace_back(field);
    return fields;
}

// The start time of a process as its /proc/PID/stat gives it.
inline std::string start_of(std::int64_t pid) {
    auto fields = stat_of(pid);
    return fields.size() > 19 ? fields[19] : "";
}

// Our number for a process that told its own as `tell_own_number` does: in a PID namespace of a keeper's,
// its /proc counts as the namespace does. 0 once it has gone.
inline std::int64_t outer_number(std::string_view told) {
    auto words = split_words(told);
    if (words.size() != 3)
        return 0;
    auto inner = parse_integer(words[1]).value_or(-1);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        auto pid = parse_integer(entry.path().filename().native());
        if (!pid || fs::read_symlink(entry.path() / "ns/pid", error).native() != words[0])
            continue;
        auto status = read_file(entry.path() / "status").value_or("");
        auto at = status.find("NSpid:");
        auto line = at == std::string::npos ? "" : status.substr(at + 6, status.find('\n', at) - at - 6);
        auto ids = split_words(line);
        if (!ids.empty() && parse_integer(ids.back()) == inner && start_of(*pid) == words[2])
            return *pid;
    }
    return 0;
}

// Sets a variable, or unsets it, until the end of the scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const OptionalText& value)
        : name_(name), before_(environment_variable(name)) {
        set(value);
    }
    ~ScopedVariable() { set(before_); }

private:
    void set(const OptionalText& value) { value ? setenv(name_, value->c_str(), 1) : unsetenv(name_); }

    const char* name_;
    OptionalText before_;
};

// Runs this process as another user, nobody unless told, until the end of the scope, keeping the way back
// to root.
class AsUser {
public:
    static constexpr uid_t nobody = 65534;

    explicit AsUser(uid_t user = nobody) {
        EXPECT_EQ(setresgid(user, user, 0), 0);
        EXPECT_EQ(setresuid(user, user, 0), 0);
    }
    ~AsUser() {
        EXPECT_EQ(setresuid(0, 0, 0), 0);
        EXPECT_EQ(setresgid(0, 0, 0), 0);
    }
};

// For root: a program in the folder that gives what it runs another user's uid, as sudo does, for
// processes of nobody's to start. "$helper --reuid=1 --regid=1 --clear-groups sleep 30".
inline fs::path setuid_helper(const fs::path& folder) {
    fs::permissions(folder, fs::perms(0777));
    auto helper = folder / "setpriv";
    fs::copy_file("/usr/bin/setpriv", helper);
    fs::permissions(helper, fs::perms(04755));
    return helper;
}

} // namespace vesk_core
