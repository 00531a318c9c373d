#include "support/environment.hpp"

#include <glib.h>

#include <algorithm>

namespace vesk_core {

Seconds unix_now() {
    return std::max<Seconds>(g_get_real_time() / G_USEC_PER_SEC, 0);
}

std::optional<std::string> environment_variable(const char* name) {
    const char* value = g_getenv(name);
    return value && *value ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::filesystem::path> home_folder() {
    if (auto home = environment_variable("HOME"))
        return *home;
    // GLib asks the user database, and answers "/" when that names none.
    std::filesystem::path home = g_get_home_dir();
    return home.has_relative_path() ? std::optional(home) : std::nullopt;
}

} // namespace vesk_core
