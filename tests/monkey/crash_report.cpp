/*
 * Keeps a pre-formatted replay header and the current step line in static buffers, so a crash
 * handler can print them with raw write calls and no formatting. install_crash_report fills the
 * header and routes SIGINT and SIGTERM to a stop flag. Under a sanitizer it registers a death
 * callback; otherwise it handles fatal signals by printing, dumping a backtrace, then restoring
 * the default action and re-raising, so the process still dies of that signal.
 * note_step_for_crash_report runs before each step so the printed step is the one in progress.
 */
#include "tests/monkey/crash_report.h"

#include <execinfo.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace pdf_viewer::monkey {
namespace {

// The one process-wide slot of the monkey: a signal handler can read only
// what it finds in static storage, formatted ahead of time.
struct CrashContext {
    char header[160] = {};
    char step[512] = {};
};
CrashContext g_context;
volatile std::sig_atomic_t g_stop = 0;

void on_stop(int) { g_stop = 1; }

void write_text(const char* text) {
    const std::size_t n = std::strlen(text);
    if (::write(STDERR_FILENO, text, n) < 0) return;
}

void print_context() {
    write_text("\nmonkey: CRASH while taking step:\n");
    write_text(g_context.step);
    write_text("\n");
    write_text(g_context.header);
}

#if defined(__SANITIZE_ADDRESS__)
void on_sanitizer_death() { print_context(); }
#else
void on_signal(int signal) {
    print_context();
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
    // Restoring the default handler before raising means the re-raised signal ends the process
    // instead of re-entering this handler.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

}  // namespace

void install_crash_report(std::uint64_t seed, std::uint64_t events) {
    std::snprintf(g_context.header, sizeof g_context.header, "monkey: seed %llu; replay with scripts/monkey %llu %llu\n",
                  static_cast<unsigned long long>(seed), static_cast<unsigned long long>(events),
                  static_cast<unsigned long long>(seed));
    std::signal(SIGINT, on_stop);
    std::signal(SIGTERM, on_stop);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(on_sanitizer_death);
#else
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(signal, on_signal);
#endif
}

bool stop_requested() { return g_stop != 0; }

void note_step_for_crash_report(std::string_view step) {
    // One byte is kept for the terminator, so a 600-byte step keeps its first 511 bytes.
    const std::size_t n = std::min(step.size(), sizeof g_context.step - 1);
    std::memcpy(g_context.step, step.data(), n);
    g_context.step[n] = '\0';
}

}  // namespace pdf_viewer::monkey
