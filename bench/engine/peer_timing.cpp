/*
 * Times external commands as whole processes. median_command_ms runs the command through the shell
 * once per run, stops at the first non-zero exit, and returns the median wall time.
 */
#include "bench/engine/peer_timing.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace pdf_viewer::bench {

double median(std::vector<double> values) {
    // An empty list yields 0, so runs ≤ 0 returns 0 rather than nullopt. With an even count, the
    // upper middle value is used.
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::optional<double> median_command_ms(const std::string& command, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        int status = std::system((command + " >/dev/null 2>&1").c_str());
        auto end = std::chrono::steady_clock::now();
        if (status != 0) return std::nullopt;
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    return median(std::move(times));
}

}  // namespace pdf_viewer::bench
