/*
 * Checks that humanize_identifier turns camel-case, kebab-case and snake-case identifiers into one
 * sentence-case phrase, keeping acronyms such as PDF whole.
 */
#include <gtest/gtest.h>

#include "platform/actions/humanize_identifier.h"

namespace kesa_actions {
namespace {

TEST(HumanizeIdentifier, TurnsIdentifiersIntoWords) {
    struct Case {
        const char* identifier;
        const char* words;
    };
    // Digits stay with the word before them ("page2Move"), separators at the ends vanish, and
    // empty input gives empty output.
    const Case cases[] = {
        {"DuplicatePagePlan", "Duplicate page plan"},
        {"AddReply", "Add reply"},
        {"zoom-in", "Zoom in"},
        {"save_as", "Save as"},
        {"ExportPDFFile", "Export PDF file"},
        {"PDF", "PDF"},
        {"page2Move", "Page2 move"},
        {"--odd--", "Odd"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(humanize_identifier(c.identifier), c.words) << c.identifier;
}

}  // namespace
}  // namespace kesa_actions
