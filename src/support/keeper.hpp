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
// On this descriptor it says "started" or "failed {errno}" once, then "left {pid} {command}" for each
// process that it gave up on, then "ended" once it is done with all of them, and closes it as it exits. What
// it keeps can reach neither the descriptor nor the keeper.
inline constexpr int report_descriptor = 3;

inline constexpr auto grace = std::chrono::milliseconds(2000);
// After the grace, how long it goes on killing before it gives up on what is left.
inline constexpr auto last_try = std::chrono::milliseconds(1000);
// The longest that a keeper told to end may take, with a margin; a wait for it goes no longer.
inline constexpr auto longest_end = grace + last_try + std::chrono::milliseconds(1000);

} // namespace vesk_core::keeper
