// The outer keeper, the warden of a PID namespace: its one child is the first process of the namespace, a
// keeper that starts the program. The kernel ends everything in the namespace when that keeper ends, however
// it ends, and nothing in it may stop or kill it. The warden passes on what it is told, makes sure of the
// end, and ends as the program did.
#pragma once

#include "keeper/keeping.hpp"

namespace vesk_keeper {

[[noreturn]] void ward(const Report& report, const Signals& signals, char** argv, int parent_ended);

} // namespace vesk_keeper
