// The keeper of a child: the small program vesk-keeper (src/keeper/), which stands between us and a program
// that we start, and below which every process that the program starts stays, at any depth, even one that
// leaves its group and session or whose parent ends. When the program ends, when it is told to end
// (SIGTERM), or when the process that started it ends, it ends all of them: SIGTERM, a short grace, then
// SIGKILL. What it may not end it gives up on and names. It exits as the program did, so that its exit is
// the end of everything. Where the system lets it, it leads a PID namespace of its own, which the kernel ends
// whole with it. This header is what both sides know of it.
#pragma once

#include <chrono>

namespace vesk_core::keeper {

// Its name as a process; it is run from our own bytes (support/keeper_file.hpp).
inline constexpr const char* program_name = "vesk-keeper";

// Its command line: the process id that started it, then the program and its arguments.
// This descriptor is a socket of ours. On it the keeper says "started", or "started contained" where all that
// it keeps ends with it however it ends, or "failed {errno}", once; then "left {pid} {command}" for each
// process that it gave up on, then "ended" once it is done with all of them, and closes it as it exits. On it
// we say "p" once the program has been asked to end by itself (its input closed): the grace of all it keeps
// runs from then. What it keeps can reach neither the descriptor nor the keeper.
inline constexpr int report_descriptor = 3;

inline constexpr auto grace = std::chrono::milliseconds(2000);
// After the grace, how long it goes on killing before it gives up on what is left; and for a program that
// outlasted the grace of its parting, how long it has to end cleanly before that.
inline constexpr auto last_try = std::chrono::milliseconds(1000);
// The longest that a keeper told to end or to part may take, with a margin; a wait for it goes no longer.
inline constexpr auto longest_end = grace + 2 * last_try + std::chrono::milliseconds(1000);

} // namespace vesk_core::keeper
