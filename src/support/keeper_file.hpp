// The keeper's file beside our own executable. An update replaces the executable alone, so the program
// carries its keeper inside and puts it there whenever what is there is missing or another.
#pragma once

#include "support/keeper.hpp"
#include "support/result.hpp"

#include <filesystem>

namespace vesk_core::keeper {

// The keeper in the folder, made to be exactly the one that we carry: a missing or other file is written
// whole under a temporary name and renamed into place; the same one is left as it is. Fails naming the path.
Result<std::filesystem::path> install(const std::filesystem::path& folder);

// The keeper beside our own executable, installed there once for the life of the process.
Result<std::filesystem::path> path();

} // namespace vesk_core::keeper
