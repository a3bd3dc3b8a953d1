/*
 * Summarises frame durations, stored in microseconds, as milliseconds.
 */
#include "tests/monkey/frame_times.h"

#include <algorithm>
#include <cmath>

namespace pdf_viewer::monkey {

double FrameTimes::quantile_ms(double q) const {
    if (m_micros.empty()) return 0;
    std::vector<long long> sorted = m_micros;
    // The index is floored, so 101 frames at q 0.99 pick index 99, the second largest. The copy
    // keeps the stored order intact.
    const auto at = static_cast<std::size_t>(std::clamp(q, 0.0, 1.0) * double(sorted.size() - 1));
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(at), sorted.end());
    return double(sorted[at]) / 1000.0;
}

double FrameTimes::max_ms() const {
    if (m_micros.empty()) return 0;
    return double(*std::max_element(m_micros.begin(), m_micros.end())) / 1000.0;
}

}  // namespace pdf_viewer::monkey
