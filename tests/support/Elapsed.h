#pragma once
// Promises of time ("returns at once", "stop() returns promptly") get an upper bound in tests:
// generous, so that a loaded machine never fails them, yet far below the waits a fault adds (a
// time limit or a poll interval waited out in full).
#include <chrono>
#include <utility>

namespace elapsed {

inline constexpr double kPromptSeconds = 5.0;

// How long `work` took on the monotonic clock, in seconds.
template <class Work>
double secondsTaken(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    std::forward<Work>(work)();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace elapsed
