// The keeper as it is run: from our own bytes, so that nothing beside the program is installed, and an
// update, which replaces the executable alone, brings its keeper too. Each start has a file of its own, which
// nobody else can open by a name, change, or hold open to make the next start fail: a sealed memory file, or
// where the system lets no memory file be run, an unnamed file in the user's own folders.
#pragma once

#include "support/descriptor.hpp"
#include "support/keeper.hpp"

namespace vesk_core::keeper {

// A descriptor of the keeper to run with execveat.
Result<Descriptor> runnable();

} // namespace vesk_core::keeper
