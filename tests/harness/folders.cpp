/*
 * Gives tests the source folder's path, fixed when this is compiled.
 */
#include "harness/folders.hpp"

namespace vesk_core {

std::filesystem::path source_tree() {
    return VESK_SOURCE_TREE;
}

} // namespace vesk_core
