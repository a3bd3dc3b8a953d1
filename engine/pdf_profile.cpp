/*
 * Checks the environment on each call to decide whether timing lines are printed, and writes each
 * line to standard error with a single fwrite.
 */
#include "engine/pdf_profile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

namespace pdf_viewer::engine {

bool profiling_enabled() { return std::getenv("KESA_PDF_PROFILE") != nullptr; }

double elapsed_ms(ProfileClock::time_point start) {
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(ProfileClock::now() - start);
    // Splitting whole seconds from the remainder keeps nanosecond precision before the conversion
    // to double; 1.5 s gives 1500.0.
    auto seconds = elapsed.count() / 1'000'000'000;
    auto nanos = elapsed.count() % 1'000'000'000;
    return (static_cast<double>(seconds) + static_cast<double>(nanos) / 1e9) * 1000.0;
}

void profile(std::string_view label, ProfileClock::time_point start) {
    if (!profiling_enabled()) return;
    profile_line(fmt::format("[pdf-profile] {}: {:.1f}ms", label, elapsed_ms(start)));
}

void profile_line(std::string_view line) {
    if (!profiling_enabled()) return;
    std::string text(line);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace pdf_viewer::engine
