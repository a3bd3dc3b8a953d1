#pragma once
// The PDFs the monkey opens: built from the tests' recipes into one folder,
// covering the kinds of file a user meets (plain text, many pages, rotated
// and cropped pages, damaged pages and files, encrypted files).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pdf_viewer::monkey {

// The user password of the encrypted fixtures; the monkey types it at the
// password prompt now and then.
inline constexpr std::string_view kFixturePassword = "sesame ключ";

struct Fixture {
    std::filesystem::path path;
    // The password that opens it, when it needs one.
    std::optional<std::string> password;
};

struct FixtureSet {
    std::vector<Fixture> files;
    // Why some fixtures are missing (qpdf absent or refusing), to print.
    std::vector<std::string> notes;
};

// Writes every fixture under `folder`, which must exist.
FixtureSet build_fixtures(const std::filesystem::path& folder);

}  // namespace pdf_viewer::monkey
