#pragma once
// Waiting for a condition in a test: poll until it holds or a generous
// deadline passes, instead of sleeping a fixed time and then asserting. The
// deadline only ends a wait for something that never comes; how long a wait
// took is never a test result (benchmarks under bench/ measure that).

#include <chrono>
#include <thread>

namespace pdf_viewer::testing {

// Long enough for a loaded two-core machine running a sanitizer build.
inline constexpr std::chrono::seconds kGenerousDeadline{60};

// Calls `condition` until it returns true (answering true) or `limit`
// passes (answering false), pausing `poll` between calls.
template <class Condition>
bool wait_until(Condition&& condition, std::chrono::milliseconds limit = kGenerousDeadline,
                std::chrono::milliseconds poll = std::chrono::milliseconds(50)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(poll);
    }
}

}  // namespace pdf_viewer::testing
