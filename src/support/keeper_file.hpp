// The keeper as it is run: from our own bytes in memory, so that nothing beside the program is written and
// nothing on the disk that another could change is run. An update replaces the executable alone, which
// carries its keeper inside. Where the system refuses to run a program from memory, the keeper is written
// to a private folder of the user's, and checked each time before it is run.
#pragma once

#include "support/descriptor.hpp"
#include "support/keeper.hpp"

#include <filesystem>

namespace vesk_core::keeper {

// A descriptor of the keeper to run with execveat, which stays as it is for as long as it is open: a sealed
// memory file, shared by every start, or the checked file, opened afresh for each.
struct Runnable {
    int descriptor = -1;
    Descriptor owned; // of the checked file
};

Result<Runnable> runnable();

// The keeper in the folder, which must be the user's alone and no link, made to be exactly the one that we
// carry: a missing or other file, or a link at its name, is written whole under a temporary name and
// renamed into place; the same one is left as it is. Gives it opened to be run; fails naming the path.
Result<Descriptor> install(const std::filesystem::path& folder);

} // namespace vesk_core::keeper
