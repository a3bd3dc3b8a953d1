#pragma once
// What a crashing monkey prints before it dies: the seed, the step it was
// taking and the stack, so the run can be replayed. Under a sanitizer the
// sanitizer's own report gives the stack and this adds the step after it.

#include <cstdint>
#include <string_view>

namespace pdf_viewer::monkey {

// Installs the handlers once per process.
void install_crash_report(std::uint64_t seed, std::uint64_t events);
// Remembers the step being taken (truncated to a fixed buffer).
void note_step_for_crash_report(std::string_view step);
// Whether SIGINT or SIGTERM arrived: the run then ends as if its events were
// done (the window closes, the room is checked, and a sanitizer build checks
// for leaks at exit), so a long run can be cut short and still judged.
bool stop_requested();

}  // namespace pdf_viewer::monkey
