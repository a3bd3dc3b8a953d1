/*
 * Checks that error_subtitle maps each listed open-failure kind to one of three fixed subtitles:
 * the password text for NeedsPassword and Encrypted, the unreadable text for Unreadable, and the
 * generic text for the rest.
 */
#include "ui/empty_state.h"

#include <gtest/gtest.h>

namespace pdf_viewer::ui {
namespace {

TEST(ErrorSubtitle, ChosenFromTheKindOfTheOpenFailure) {
    using Kind = engine::OpenErrorKind;
    const std::string_view password = "This PDF needs a password before it can be opened.";
    const std::string_view unreadable = "The file is unavailable or isn't a readable PDF.";
    const std::string_view generic = "Check the file and try again.";
    struct Case {
        const char* name;
        Kind kind;
        std::string_view subtitle;
    };
    const Case cases[] = {
        {"asks for its password", Kind::NeedsPassword, password},
        {"encrypted without PDFium", Kind::Encrypted, password},
        {"missing file or not a PDF", Kind::Unreadable, unreadable},
        {"over the size limit", Kind::TooLarge, generic},
        {"over the page limit", Kind::TooManyPages, generic},
        {"worker unavailable", Kind::WorkerUnavailable, generic},
        {"anything else", Kind::Other, generic},
    };
    // The case name is streamed into the failure message, so a mismatch says which kind failed.
    for (const Case& c : cases) EXPECT_EQ(error_subtitle(c.kind), c.subtitle) << c.name;
}

}  // namespace
}  // namespace pdf_viewer::ui
