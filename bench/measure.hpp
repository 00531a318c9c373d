// Timing for the benchmarks. Every figure is a ratio to a floor measured in the same run, printed as one
// row of a Markdown table.
#pragma once

#include "support/result.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>

namespace bench {

// The value, or the end of the benchmark.
template <class T>
T must(vesk_core::Result<T> result) {
    if (!result) {
        vesk_core::warn("benchmark failed: {}", result.error());
        std::exit(1);
    }
    return std::move(result).take();
}

template <class Work>
double milliseconds(Work&& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The least of several measurements: whatever else the machine does only ever adds time.
template <class Measure>
double best_of(int rounds, Measure&& measure) {
    double best = std::numeric_limits<double>::infinity();
    for (int round = 0; round < rounds; ++round)
        best = std::min(best, measure());
    return best;
}

inline void report(std::string_view what, double measured, double floor, double target,
                   std::string_view unit = "ms") {
    double ratio = measured / floor;
    fmt::print("| {0} | {1:.2f} {2} | {3:.2f} {2} | {4:.2f}x | {5}x | {6} |\n", what, measured, unit, floor,
               ratio, target, ratio <= target ? "met" : "MISSED");
    std::fflush(stdout);
}

} // namespace bench
