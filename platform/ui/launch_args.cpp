/*
 * Parses the argument list in a single left-to-right pass. Positional words are kept in order, and
 * a long option takes its value either inline after "=" or from the next argument. The help,
 * version or screenshot mode is chosen only after every argument has been seen, so "--help" wins
 * wherever it appears. parse_size checks --size values, and help_text builds the usage text from
 * the application's extra flags and scene names. Errors come back as Refused results with a
 * message for standard error, and the first bad option ends the parse.
 */
#include "platform/ui/launch_args.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

namespace kesa_ui {
namespace {

// Largest width or height parse_size accepts; zero is refused as well.
constexpr std::uint32_t kMaxSide = 16384;

// A lone "-" has size 1, so it is not an option and becomes a positional argument; "-h" and "--x"
// are options.
bool is_option(std::string_view arg) { return arg.size() > 1 && arg.front() == '-'; }

}  // namespace

bool LaunchArgs::has(std::string_view flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

base::Result<std::pair<std::uint32_t, std::uint32_t>> parse_size(std::string_view text) {
    // Splits at the first 'x' or 'X', so "1280X800" gives (1280, 800); in "1280x800x2" the height
    // part is "800x2", and the whole-string check below rejects it.
    const auto x = text.find_first_of("xX");
    auto part = [](std::string_view digits) -> std::optional<std::uint32_t> {
        std::uint32_t value = 0;
        if (digits.empty()) return std::nullopt;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // from_chars must consume every character: a trailing letter, a sign, a space or an
        // unsigned overflow all make the part invalid.
        if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
        if (value == 0 || value > kMaxSide) return std::nullopt;
        return value;
    };
    // With no separator, or with either part invalid, this falls through to the single error
    // below; "x800" fails because its width part is empty.
    if (x != std::string_view::npos) {
        auto w = part(text.substr(0, x));
        auto h = part(text.substr(x + 1));
        if (w && h) return std::pair{*w, *h};
    }
    return base::fail(base::ErrorKind::Refused,
                      fmt::format("invalid size '{}': expected WIDTHxHEIGHT, each 1 to {}", text,
                                  kMaxSide));
}

base::Result<ParsedCommandLine> parse_command_line(std::span<const std::string> args,
                                                   std::span<const std::string> extra_flags) {
    ParsedCommandLine out;
    bool help = false;
    bool version = false;
    bool options_done = false;  // after "--" everything is positional
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // After "--", and for anything that is not an option, the argument is kept verbatim, so
        // "-- -notes.pdf" opens a file whose name starts with a dash.
        if (options_done || !is_option(arg)) {
            out.args.positional.push_back(arg);
            continue;
        }
        // "--name=value" is accepted as well as "--name value".
        std::string name = arg;
        std::optional<std::string> inline_value;
        // Only long options are split at '='; "-h=1" stays whole, matches nothing and is reported
        // as an unknown option.
        if (auto eq = arg.find('='); eq != std::string::npos && arg.starts_with("--")) {
            name = arg.substr(0, eq);
            inline_value = arg.substr(eq + 1);
        }
        // Uses the inline value if there is one; otherwise it consumes the next argument only when
        // that is not an option, advancing i so the loop skips it. With "--size --help", --size
        // reports a missing value instead of swallowing --help.
        auto next_value = [&]() -> std::optional<std::string> {
            if (inline_value) return inline_value;
            if (i + 1 < args.size() && !is_option(args[i + 1])) return args[++i];
            return std::nullopt;
        };
        if (name == "--") {
            options_done = true;
        } else if (name == "--help" || name == "-h") {
            help = true;
        } else if (name == "--version" || name == "-V") {
            version = true;
        } else if (name == "--screenshot") {
            out.args.screenshot = true;
            if (auto value = next_value(); value && !value->empty())
                out.args.screenshot_path = std::filesystem::path(*value);
        } else if (name == "--scene") {
            auto value = next_value();
            if (!value || value->empty())
                return base::fail(base::ErrorKind::Refused, "option --scene needs a scene name");
            // Repeated --scene, --size, --state or --a11y-dump options overwrite earlier ones, so
            // the last one wins.
            out.args.scene = *value;
        } else if (name == "--size") {
            auto value = next_value();
            if (!value) return base::fail(base::ErrorKind::Refused, "option --size needs WIDTHxHEIGHT");
            out.args.size = TRY(parse_size(*value));
        } else if (name == "--op") {
            auto value = next_value();
            if (!value || value->empty())
                return base::fail(base::ErrorKind::Refused, "option --op needs a view operation (JSON)");
            // Each --op is appended, so operations keep their command-line order.
            out.args.operations.push_back(*value);
        } else if (name == "--state") {
            auto value = next_value();
            if (!value || value->empty())
                return base::fail(base::ErrorKind::Refused, "option --state needs an output path");
            out.args.state_path = std::filesystem::path(*value);
        } else if (name == "--a11y-dump") {
            auto value = next_value();
            if (!value || value->empty())
                return base::fail(base::ErrorKind::Refused, "option --a11y-dump needs an output path");
            out.args.a11y_dump_path = std::filesystem::path(*value);
        } else if (std::find(extra_flags.begin(), extra_flags.end(), name) != extra_flags.end() &&
                   !inline_value) {
            if (!out.args.has(name)) out.args.flags.push_back(name);
        } else {
            return base::fail(base::ErrorKind::Refused, fmt::format("unknown option '{}'", arg));
        }
    }
    // Precedence is help, then version, then screenshot. The scripting options are refused only in
    // window mode, so "--help --op X" still prints the help.
    if (help)
        out.mode = LaunchMode::Help;
    else if (version)
        out.mode = LaunchMode::Version;
    else if (out.args.screenshot)
        out.mode = LaunchMode::Screenshot;
    else if (!out.args.operations.empty() || out.args.state_path || out.args.a11y_dump_path)
        return base::fail(base::ErrorKind::Refused, "options --op, --state and --a11y-dump need --screenshot");
    return out;
}

std::string help_text(std::string_view program, std::span<const std::string> extra_flags,
                      std::span<const std::string> scene_names) {
    std::string flags;
    for (const auto& f : extra_flags) flags += fmt::format(" [{}]", f);
    std::string scenes;
    // Joins the scene names with ", "; an empty list is shown as "(none)" below.
    for (const auto& s : scene_names) scenes += fmt::format("{}{}", scenes.empty() ? "" : ", ", s);
    // {0} repeats the program name on each usage line, {1} inserts the extra flags, and "{{" and
    // "}}" are fmt escapes that print single braces in the --op example.
    return fmt::format(
        "Usage: {0} [FILE.pdf]{1} [--scene NAME] [--screenshot OUT.png] [--size WxH]\n"
        "       {0} --screenshot OUT.png [FILE.pdf]{1} [--op JSON]... [--state OUT.json]\n"
        "              [--a11y-dump OUT.json]\n"
        "       {0} --help | --version\n"
        "\n"
        "Opens FILE.pdf (or an empty window) for reading and reviewing.\n"
        "\n"
        "Options:\n"
        "  FILE.pdf              PDF document to open at start-up\n"
        "  --sample              start with the built-in sample document\n"
        "  --scene NAME          render a fixed screenshot scene; one of:\n"
        "                        {2}\n"
        "  --screenshot OUT.png  draw one frame headlessly into OUT.png and exit\n"
        "                        (no display needed); without --scene it renders\n"
        "                        the window built from the other arguments\n"
        "  --size WxH            screenshot size in logical pixels (default 1280x800)\n"
        "  --op JSON             with --screenshot: once the window has settled, apply\n"
        "                        this view operation, for example '\"NextPage\"' or\n"
        "                        '{{\"GoToPage\":{{\"page\":3}}}}'; repeat it to apply several\n"
        "                        in order; a bad operation fails the run\n"
        "  --state OUT.json      with --screenshot: after drawing, write the view state\n"
        "                        (page, zoom, panels, ...) as JSON to OUT.json\n"
        "  --a11y-dump OUT.json  with --screenshot: after drawing, write the accessibility\n"
        "                        tree (roles, labels, ids, states, actions) as JSON\n"
        "  -h, --help            show this help and exit\n"
        "  -V, --version         print the version and exit\n"
        "\n"
        "Environment:\n"
        "  KESA_PACKAGE_ID       package identity recorded with review records\n"
        "                        (default: the application identifier)\n"
        "  KESA_WORKSPACE_ID     review room (workspace) to join\n"
        "  MORVA_CLUSTER_ID      second source of the workspace identity\n"
        "                        (default: the all-zero UUID, one shared local room)\n"
        "  MORVA_APP_ID          your author name on notes and signatures (default: You)\n"
        "  KESA_ROOM_URL         room location: sqlite:PATH or postgresql://...\n"
        "  KESA_PDFIUM_LIB       path of libpdfium.so to load\n"
        "  KESA_PDF_PROFILE      print [pdf-profile] timing lines on standard error\n"
        "  XDG_DATA_HOME         where review rooms are kept (pdf-viewer/rooms/)\n"
        "\n"
        "Exit status: 0 on success, 1 on a failed screenshot, 2 on a usage error.\n",
        program, flags, scenes.empty() ? "(none)" : scenes);
}

}  // namespace kesa_ui
