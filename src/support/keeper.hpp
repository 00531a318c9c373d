// The keeper of a child: a small process between us and the program we start, below which every process
// that the program starts stays, at any depth, even one that leaves its group and session or whose parent
// ends. When the program ends, or the keeper is told to end (SIGTERM, also when the thread that started it
// dies), it ends all of them: SIGTERM, a short grace, then SIGKILL. It reaps them and exits as the program
// did, so that its own exit is the end of everything.
#pragma once

#include <sys/types.h>

namespace vesk_core {

// Runs in a new child between fork and exec, after setsid: the child becomes the keeper and never returns
// from this call; a new process of its own returns, to be exec'd. The program dies with the keeper.
void start_keeper(pid_t parent);

} // namespace vesk_core
