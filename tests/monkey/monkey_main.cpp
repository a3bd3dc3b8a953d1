// pv_monkey [EVENTS] [SEED] [--trace] [--keep-going] [--settle-limit SECONDS]:
// drives a headless window with random input and checks that nothing
// crashes, leaks, loses review changes, leaves its bounds or hangs. Without
// a seed one is drawn and printed.

#include <charconv>
#include <random>
#include <string_view>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "tests/monkey/monkey_run.h"

namespace {

bool parse_number(std::string_view text, std::uint64_t& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc{} && end == text.data() + text.size();
}

int usage(const char* program) {
    fmt::print(stderr, "usage: {} [EVENTS] [SEED] [--trace] [--keep-going] [--settle-limit SECONDS]\n", program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    pdf_viewer::monkey::RunOptions options;
    options.seed = std::random_device{}();
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--trace" || arg == "--keep-going") {
            (arg == "--trace" ? options.trace : options.keep_going) = true;
            continue;
        }
        if (arg == "--settle-limit" && i + 1 < argc) {
            std::uint64_t seconds = 0;
            if (!parse_number(argv[++i], seconds) || seconds == 0) return usage(argv[0]);
            options.settle_limit = std::chrono::seconds(seconds);
            continue;
        }
        std::uint64_t value = 0;
        if (!parse_number(arg, value) || positional >= 2) return usage(argv[0]);
        (positional++ == 0 ? options.events : options.seed) = value;
    }
    // The application's warnings are part of what a run shows; its routine notes are not.
    spdlog::set_level(options.trace ? spdlog::level::info : spdlog::level::warn);
    return pdf_viewer::monkey::run_monkey(options);
}
