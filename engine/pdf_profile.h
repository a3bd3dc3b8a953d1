#pragma once
// Timing lines for the open and render paths, switched on by the presence of
// KESA_PDF_PROFILE (any value, even empty). Lines go to standard error as
// "[pdf-profile] {label}: {ms}ms" with one decimal.

#include <chrono>
#include <string_view>

namespace pdf_viewer::engine {

using ProfileClock = std::chrono::steady_clock;

// Looks the variable up on every call, so tests and users may flip it.
bool profiling_enabled();

// Milliseconds since `start`, as printed in the lines.
double elapsed_ms(ProfileClock::time_point start);

// "[pdf-profile] {label}: {ms}ms" when profiling is on; nothing otherwise.
void profile(std::string_view label, ProfileClock::time_point start);

// Writes one already formatted line (a newline is added) when profiling is on.
void profile_line(std::string_view line);

}  // namespace pdf_viewer::engine
