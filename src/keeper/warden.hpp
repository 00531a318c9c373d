// The outer keeper, the warden of a PID namespace: its one child is the first process of the namespace, a
// keeper that starts the program. The kernel ends everything in the namespace when that keeper ends, however
// it ends, and nothing in it may stop, kill or trace it, nor reach the warden. The warden passes on what it
// is told on a channel of their own, makes sure of the end, and ends as the program did.
#pragma once

#include "keeper/keeping.hpp"
#include "keeper/namespace.hpp"

namespace vesk_keeper {

[[noreturn]] void ward(const Report& report, const Orders& orders, const Namespace& inner);

} // namespace vesk_keeper
