/*
 * Shortens a path for display by putting "~" for the home folder, when HOME is set and the path
 * lies in it.
 */
#include "app/shorten_home.hpp"

#include "support/environment.hpp"
#include "support/text.hpp"

namespace vesk_app_lib {

std::string shorten_home(const fs::path& path) {
    auto home = environment_variable("HOME").value_or("");
    home.erase(home.find_last_not_of('/') + 1);
    // The added slashes let only whole folder names match: with /home/me as home, /home/me/a
    // becomes "~/a" and /home/me becomes "~", while /home/meg stays as it is.
    bool is_below = !home.empty() && (path.native() + '/').starts_with(home + '/');
    return lossy_utf8(is_below ? '~' + path.native().substr(home.size()) : path.native());
}

} // namespace vesk_app_lib
