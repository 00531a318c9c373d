#include "support/keeper.hpp"

#include <system_error>

namespace vesk_core::keeper {

std::filesystem::path path() {
    std::error_code error;
    // The folder stays when the executable itself was replaced, as after an update.
    auto own = std::filesystem::read_symlink("/proc/self/exe", error);
    return own.parent_path() / program_name;
}

} // namespace vesk_core::keeper
