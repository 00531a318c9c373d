// Where a test finds files of the project.
#pragma once

#include <filesystem>

namespace vesk_core {

std::filesystem::path source_tree();

} // namespace vesk_core
