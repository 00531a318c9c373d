// The processes and the environment around a test.
#pragma once

#include "support/environment.hpp"
#include "support/files.hpp"
#include "support/text.hpp"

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

} // namespace vesk_core
