// What the process learns from its surroundings: variables, the home folder and the time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vesk_core {

// Whole seconds since the Unix epoch.
using Seconds = std::int64_t;

// The source of every stored time; 0 when the clock stands before the epoch.
Seconds unix_now();

// None when the variable is unset or empty.
std::optional<std::string> environment_variable(const char* name);

std::optional<std::filesystem::path> home_folder();

} // namespace vesk_core
