#include "app/own_path.hpp"

namespace vesk_app_lib {

Result<fs::path> own_path(const fs::path& link) {
    // What Linux adds to the name of a program whose file was removed or replaced.
    constexpr std::string_view deleted = " (deleted)";

    std::error_code error;
    std::string path = fs::read_symlink(link, error);
    if (error)
        return fail("can't find the app's own path: {}", error.message());
    if (!path.ends_with(deleted))
        return path;
    path.resize(path.size() - deleted.size());
    if (!fs::is_regular_file(path, error))
        return fail("this copy of Vesk was removed or replaced while running; restart it to research");
    return path;
}

} // namespace vesk_app_lib
