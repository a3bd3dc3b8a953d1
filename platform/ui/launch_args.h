#pragma once
// The parsed command line:
//   pdf-viewer [FILE.pdf] [--sample] [--scene NAME] [--screenshot OUT.png]
//              [--size WxH] [--op JSON]... [--state OUT.json] [--a11y-dump OUT.json]
//              [--help] [--version]
// Thread: any; a pure parse of the arguments it is given.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/result.h"

namespace kesa_ui {

struct LaunchArgs {
    std::vector<std::string> positional;             // in order; the first is the start-up file
    std::vector<std::string> flags;                  // extra flags the application accepts ("--sample")
    std::optional<std::string> scene;                // --scene NAME
    bool screenshot = false;                         // --screenshot given (with or without a path)
    std::optional<std::filesystem::path> screenshot_path;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;  // --size WxH
    std::vector<std::string> operations;             // --op JSON, repeatable, in order (screenshot only)
    std::optional<std::filesystem::path> state_path;  // --state OUT.json (screenshot only)
    std::optional<std::filesystem::path> a11y_dump_path;  // --a11y-dump OUT.json (screenshot only)

    bool has(std::string_view flag) const;
};

// What the launcher should do with a parsed command line.
enum class LaunchMode { Window, Screenshot, Help, Version };

struct ParsedCommandLine {
    LaunchMode mode = LaunchMode::Window;
    LaunchArgs args;
};

// Parses `args` (without the program name). `extra_flags` are the
// application's own flags. Errors carry a message for standard error: an
// unknown option, a missing or malformed value. "--screenshot" without a
// value (last, or followed by another option) is not an error: screenshot
// mode starts without an output path and the renderer reports it. "--op",
// "--state" and "--a11y-dump" script a screenshot run; with a window they
// are a usage error.
base::Result<ParsedCommandLine> parse_command_line(std::span<const std::string> args,
                                                   std::span<const std::string> extra_flags);

// "1280x800" → (1280, 800); both parts 1..16384.
base::Result<std::pair<std::uint32_t, std::uint32_t>> parse_size(std::string_view text);

// The --help text for `program`.
std::string help_text(std::string_view program, std::span<const std::string> extra_flags,
                      std::span<const std::string> scene_names);

}  // namespace kesa_ui
