#pragma once
// Command-line options of pdf-viewer-info.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace pdf_viewer::tools {

inline constexpr std::string_view kInfoUsage =
    "usage: pdf-viewer-info FILE.pdf [--password-stdin]\n"
    "                                [--render N|all --width W [--out PAGE.png]]\n"
    "                                [--text N] [--find QUERY [--whole-word] [--case-sensitive]]\n"
    "  --password-stdin  read the PDF's password from the first line of standard input\n";

struct InfoOptions {
    std::string path;
    // --render: a 1-based page, or nullopt with render_all for "all".
    bool render = false;
    bool render_all = false;
    std::uint32_t render_page = 0;
    std::uint32_t width = 1224;
    std::optional<std::string> out;
    std::optional<std::uint32_t> text_page;  // 1-based
    std::optional<std::string> find;
    bool whole_word = false;
    bool case_sensitive = false;
    bool password_stdin = false;  // never an argument: other users can read those
    bool help = false;
};

// Errors are usage errors, with a message naming the bad argument.
base::Result<InfoOptions> parse_info_options(const std::vector<std::string>& arguments);

}  // namespace pdf_viewer::tools
