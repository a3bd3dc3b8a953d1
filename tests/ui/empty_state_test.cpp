#include "ui/empty_state.h"

#include <gtest/gtest.h>

namespace pdf_viewer::ui {
namespace {

TEST(ErrorSubtitle, ChosenFromTheErrorTextCaseInsensitively) {
    const std::string_view password = "This PDF needs a password before it can be opened.";
    const std::string_view unreadable = "The file is unavailable or isn't a readable PDF.";
    const std::string_view generic = "Check the file and try again.";
    struct Case {
        const char* message;
        std::string_view subtitle;
    };
    const Case cases[] = {
        {"Encrypted document", password},
        {"the document needs a PASSWORD", password},
        {"encryption unavailable", password},  // the password rule is checked first
        {"PDF source unavailable", unreadable},
        {"This is Not A Readable PDF file", unreadable},
        {"file is 130 MiB; PDF Viewer opens files up to 128 MiB", generic},
        {"", generic},
    };
    for (const Case& c : cases) EXPECT_EQ(error_subtitle(c.message), c.subtitle) << c.message;
}

}  // namespace
}  // namespace pdf_viewer::ui
