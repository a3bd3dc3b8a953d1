#pragma once
// Timing other programs for comparison: each run is one process, measured
// wall-clock from start to exit.

#include <optional>
#include <string>
#include <vector>

namespace pdf_viewer::bench {

// Runs `command` through the shell `runs` times and returns the median
// wall time in milliseconds, or nullopt when the command fails or is missing.
std::optional<double> median_command_ms(const std::string& command, int runs);

double median(std::vector<double> values);

}  // namespace pdf_viewer::bench
