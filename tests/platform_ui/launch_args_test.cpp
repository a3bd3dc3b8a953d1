/*
 * Checks how the command line is parsed into a launch mode plus arguments, and checks the help
 * text. The app-specific boolean flags are passed in beside the built-in options. The tests cover
 * modes and values given as separate or inline arguments, the ordered --op list and the
 * accessibility dump path. They also check the usage error each bad input must produce.
 */
#include "platform/ui/launch_args.h"

#include <gtest/gtest.h>

namespace kesa_ui {
namespace {

// The one app-specific flag the parser is told about; it takes no value, so "--sample=yes" is
// rejected as an unknown option.
const std::vector<std::string> kFlags = {"--sample"};

// Fails the test with the parser's message but still returns a default result, so the caller's
// remaining expectations can run.
ParsedCommandLine parse_ok(const std::vector<std::string>& args) {
    auto parsed = parse_command_line(args, kFlags);
    EXPECT_TRUE(parsed.has_value()) << (parsed ? "" : parsed.error().message);
    return parsed.value_or(ParsedCommandLine{});
}

TEST(ParseCommandLine, ModesAndValues) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        LaunchMode mode;
        std::vector<std::string> positional;
        bool sample;
        std::optional<std::string> scene;
        std::optional<std::string> shot;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    };
    // Per the cases, --screenshot takes the next argument as its path only when that argument is
    // not an option, and --size accepts x or X. --help sets Help mode but keeps the other values
    // it parsed. "--" makes everything after it positional, and a lone "-" is a path.
    const Case cases[] = {
        {"nothing", {}, LaunchMode::Window, {}, false, {}, {}, {}},
        {"file", {"a.pdf"}, LaunchMode::Window, {"a.pdf"}, false, {}, {}, {}},
        {"file and sample", {"--sample", "a.pdf"}, LaunchMode::Window, {"a.pdf"}, true, {}, {}, {}},
        {"screenshot", {"--screenshot", "o.png"}, LaunchMode::Screenshot, {}, false, {}, "o.png", {}},
        {"screenshot=", {"--screenshot=o.png"}, LaunchMode::Screenshot, {}, false, {}, "o.png", {}},
        {"screenshot last, no path", {"--screenshot"}, LaunchMode::Screenshot, {}, false, {}, {}, {}},
        {"screenshot before option, no path",
         {"--screenshot", "--size", "900x600"}, LaunchMode::Screenshot, {}, false, {}, {},
         std::pair{900u, 600u}},
        {"scene and size", {"--scene", "search", "--size", "800X500", "--screenshot", "s.png"},
         LaunchMode::Screenshot, {}, false, "search", "s.png", std::pair{800u, 500u}},
        {"help wins", {"--screenshot", "x.png", "--help"}, LaunchMode::Help, {}, false, {}, "x.png", {}},
        {"version", {"--version"}, LaunchMode::Version, {}, false, {}, {}, {}},
        {"dash dash", {"--", "--sample"}, LaunchMode::Window, {"--sample"}, false, {}, {}, {}},
        {"lone dash is a path", {"-"}, LaunchMode::Window, {"-"}, false, {}, {}, {}},
    };
    for (const Case& c : cases) {
        // Adds the case name to any failure reported by the expectations below.
        SCOPED_TRACE(c.name);
        const ParsedCommandLine p = parse_ok(c.args);
        EXPECT_EQ(p.mode, c.mode);
        EXPECT_EQ(p.args.positional, c.positional);
        EXPECT_EQ(p.args.has("--sample"), c.sample);
        EXPECT_EQ(p.args.scene, c.scene);
        // Presence is compared first, so a missing path fails on its own line and is never
        // dereferenced.
        EXPECT_EQ(p.args.screenshot_path.has_value(), c.shot.has_value());
        if (c.shot && p.args.screenshot_path) {
            EXPECT_EQ(p.args.screenshot_path->string(), *c.shot);
        }
        EXPECT_EQ(p.args.size, c.size);
    }
}

TEST(ParseCommandLine, ScriptedScreenshotKeepsOperationsInOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> operations;
        std::optional<std::string> state;
        std::vector<std::string> positional;
    };
    // Operations keep command-line order and duplicates, and files or --state may sit between
    // them. Values may also follow "=" in the same argument.
    const Case cases[] = {
        {"none", {"--screenshot", "o.png"}, {}, {}, {}},
        {"ops in order around a file and the state",
         {"--screenshot", "o.png", "--op", R"("NextPage")", "a.pdf", "--state", "s.json", "--op",
          R"({"GoToPage":{"page":3}})"},
         {R"("NextPage")", R"({"GoToPage":{"page":3}})"}, "s.json", {"a.pdf"}},
        {"inline values", {"--op={\"GoToPage\":{\"page\":2}}", "--state=v.json", "--screenshot", "o.png"},
         {R"({"GoToPage":{"page":2}})"}, "v.json", {}},
        {"the same op twice", {"--screenshot", "o.png", "--op", R"("ZoomIn")", "--op", R"("ZoomIn")"},
         {R"("ZoomIn")", R"("ZoomIn")"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedCommandLine p = parse_ok(c.args);
        EXPECT_EQ(p.mode, LaunchMode::Screenshot);
        // Each operation is kept as the exact JSON text given on the command line.
        EXPECT_EQ(p.args.operations, c.operations);
        EXPECT_EQ(p.args.state_path.has_value(), c.state.has_value());
        if (c.state && p.args.state_path) {
            EXPECT_EQ(p.args.state_path->string(), *c.state);
        }
        EXPECT_EQ(p.args.positional, c.positional);
    }
}

TEST(ParseCommandLine, AccessibilityDumpPathGoesWithAScreenshot) {
    // The dump path given before or after --screenshot must yield the same result.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--screenshot", "o.png", "--a11y-dump", "tree.json"},
          std::vector<std::string>{"--a11y-dump=tree.json", "--screenshot", "o.png"}}) {
        const ParsedCommandLine p = parse_ok(args);
        EXPECT_EQ(p.mode, LaunchMode::Screenshot);
        ASSERT_TRUE(p.args.a11y_dump_path.has_value());
        EXPECT_EQ(p.args.a11y_dump_path->string(), "tree.json");
    }
}

TEST(ParseCommandLine, UsageErrorsNameTheOffendingArgument) {
    struct Case {
        std::vector<std::string> args;
        const char* message_part;
    };
    // Per the cases, a value that starts with a dash counts as missing, so "--scene --sample" and
    // "--size -5x600" get the "needs" message, and an empty inline "--op=" does too. A size needs
    // two positive numbers joined by x with nothing after them. --op, --state and --a11y-dump
    // without --screenshot fail even when their value is present.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--sample=yes"}, "unknown option '--sample=yes'"},
        {{"--scene"}, "--scene needs a scene name"},
        {{"--scene", "--sample"}, "--scene needs a scene name"},
        {{"--size"}, "--size needs"},
        {{"--size", "900"}, "invalid size '900'"},
        {{"--size", "0x600"}, "invalid size"},
        {{"--size", "900x"}, "invalid size"},
        {{"--size", "99999x600"}, "invalid size"},
        {{"--size", "-5x600"}, "--size needs"},
        {{"--size", "9x6x"}, "invalid size"},
        {{"--screenshot", "o.png", "--op"}, "--op needs a view operation"},
        {{"--screenshot", "o.png", "--op="}, "--op needs a view operation"},
        {{"--screenshot", "o.png", "--state", "--op", "\"ZoomIn\""}, "--state needs an output path"},
        {{"--op", "\"ZoomIn\""}, "--op, --state and --a11y-dump need --screenshot"},
        {{"a.pdf", "--state", "s.json"}, "--op, --state and --a11y-dump need --screenshot"},
        {{"--a11y-dump", "t.json"}, "--op, --state and --a11y-dump need --screenshot"},
        {{"--screenshot", "o.png", "--a11y-dump"}, "--a11y-dump needs an output path"},
    };
    for (const Case& c : cases) {
        auto parsed = parse_command_line(c.args, kFlags);
        // Prints the first argument so a failure shows which case it came from.
        ASSERT_FALSE(parsed.has_value()) << c.args.front();
        // Only part of the message is matched, so the wording around the named argument may
        // change.
        EXPECT_NE(parsed.error().message.find(c.message_part), std::string::npos)
            << parsed.error().message;
    }
}

TEST(HelpText, ExplainsEveryOptionAndVariable) {
    const std::vector<std::string> scenes = {"search", "sign"};
    // The scene names should appear joined by ", ", and the help should list the environment
    // variables as well as every option.
    const std::string help = help_text("pdf-viewer", kFlags, scenes);
    for (const char* needle : {"--sample", "--scene", "--screenshot", "--size", "--op JSON", "--state OUT.json", "--help",
                               "--version", "search, sign", "KESA_PACKAGE_ID", "KESA_WORKSPACE_ID",
                               "MORVA_CLUSTER_ID", "MORVA_APP_ID", "KESA_PDFIUM_LIB"})
        EXPECT_NE(help.find(needle), std::string::npos) << needle;
}

}  // namespace
}  // namespace kesa_ui
