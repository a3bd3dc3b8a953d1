#pragma once
// The wall time of every frame the monkey drew, for its report.

#include <chrono>
#include <cstddef>
#include <vector>

namespace pdf_viewer::monkey {

class FrameTimes {
public:
    void add(std::chrono::steady_clock::duration frame) { m_micros.push_back(std::chrono::duration_cast<std::chrono::microseconds>(frame).count()); }
    std::size_t count() const { return m_micros.size(); }
    // The q-quantile (0..1) in milliseconds; 0 without frames.
    double quantile_ms(double q) const;
    double max_ms() const;

private:
    std::vector<long long> m_micros;
};

}  // namespace pdf_viewer::monkey
