#pragma once
// One monkey run: a headless window on a room file, driven through the
// toolkit's widget interface and the frame harness with random input, a
// second writer on the same room, and the invariants checked as it goes.

#include <chrono>
#include <cstdint>
#include <string>

namespace pdf_viewer::monkey {

struct RunOptions {
    // Input events to deliver: each key, pointer, wheel, pinch, focus and
    // resize event, script operation, second-writer edit, open and close.
    std::uint64_t events = 1000;
    std::uint64_t seed = 1;
    bool trace = false;  // print every step as it is taken
    // Print each fault and go on with a fresh window instead of stopping at the first.
    bool keep_going = false;
    // A frame that takes longer counts as a hang.
    std::chrono::milliseconds frame_limit{5000};
    // How long the window may stay busy (opening, rendering) once left alone.
    std::chrono::milliseconds settle_limit{60000};
};

// Runs and prints the report; 0 when every invariant held, 1 otherwise.
int run_monkey(const RunOptions& options);

}  // namespace pdf_viewer::monkey
