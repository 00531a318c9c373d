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
