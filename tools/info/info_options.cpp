/*
 * Turns the info tool's argument vector into InfoOptions in one left-to-right pass. Options that
 * take a value consume the next argument, and the first bare argument becomes the PDF path. Rules
 * that involve more than one option are checked once the loop ends. Every failure is a usage
 * message naming the bad argument.
 */
#include "tools/info/info_options.h"

#include <charconv>

namespace pdf_viewer::tools {

namespace {

// Accepts only an unsigned decimal that fills the whole string and is above zero. For example "12"
// gives 12, while "0", "12x", "-3", "" and anything past the uint32 range all fail with the option
// named in the message.
base::Result<std::uint32_t> parse_count(const std::string& option, const std::string& text) {
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0)
        return base::fail(base::ErrorKind::Failed, "{} expects a positive number, got \"{}\"", option, text);
    return value;
}

}  // namespace

base::Result<InfoOptions> parse_info_options(const std::vector<std::string>& arguments) {
    InfoOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&]() -> base::Result<std::string> {
            // Consumes the following argument by advancing the loop index, so in "--width 800" the
            // 800 is never seen again as a path.
            if (i + 1 >= arguments.size())
                return base::fail(base::ErrorKind::Failed, "{} needs a value", argument);
            return arguments[++i];
        };
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--render") {
            std::string page = TRY(value());
            options.render = true;
            // Any other value must be a page count, so "--render x" fails here rather than later.
            if (page == "all") options.render_all = true;
            else options.render_page = TRY(parse_count(argument, page));
        } else if (argument == "--width") {
            options.width = TRY(parse_count(argument, TRY(value())));
        } else if (argument == "--out") {
            options.out = TRY(value());
        } else if (argument == "--text") {
            options.text_page = TRY(parse_count(argument, TRY(value())));
        } else if (argument == "--find") {
            options.find = TRY(value());
        } else if (argument == "--whole-word") {
            options.whole_word = true;
        } else if (argument == "--case-sensitive") {
            options.case_sensitive = true;
        } else if (argument == "--password-stdin") {
            options.password_stdin = true;
        } else if (argument.starts_with("--")) {
            return base::fail(base::ErrorKind::Failed, "unknown option {}", argument);
        } else if (options.path.empty()) {
            options.path = argument;
        } else {
            return base::fail(base::ErrorKind::Failed, "unexpected argument {}", argument);
        }
    }
    // Help skips the checks below, so "--help" alone succeeds without a path.
    if (options.help) return options;
    if (options.path.empty()) return base::fail(base::ErrorKind::Failed, "no PDF file given");
    // A single rendered page needs a destination file, whereas "--render all" only reports timings
    // and needs none.
    if (options.render && !options.render_all && !options.out)
        return base::fail(base::ErrorKind::Failed, "--render N needs --out PAGE.png");
    return options;
}

}  // namespace pdf_viewer::tools
