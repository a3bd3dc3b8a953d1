#pragma once
// The review sidebar's lengths, shared by its layout and its drawing.
// Lengths in the tabs, comments and contents namespaces are multiplied by
// the UI scale; those in `card` by the text scale (clamped to 1..2); those
// of the signatures tab are plain pixels.
// Thread: any; constants only.

#include <string_view>

namespace pdf_viewer::ui {

inline constexpr double kTabHeight = 38;

namespace comments {
inline constexpr double kHeaderLeft = 14;
inline constexpr double kHeaderTop = 12;
inline constexpr double kHeaderRow = 22;  // from the header's top to the first card
inline constexpr double kCardInset = 12;  // from the sidebar's edges to the cards
inline constexpr double kCardGap = 12;
inline constexpr double kBottom = 12;  // below the last card
}  // namespace comments

namespace card {
inline constexpr double kInset = 12;  // from the card's sides to its rows
inline constexpr double kTopPadding = 6;
inline constexpr double kHeaderRow = 18;
inline constexpr double kHeaderRowMin = 24;  // pixels, whatever the scale: the avatar's height
inline constexpr double kHeaderGap = 8;
inline constexpr double kBodyTextLoss = 24;  // the body wraps to the card's width less this
inline constexpr double kBodyGap = 12;
inline constexpr double kReplyTextLoss = 36;
inline constexpr double kReplyAuthorRow = 16;
inline constexpr double kReplyPanelBottom = 3;  // of the reply's 8 below its text, inside its panel
inline constexpr double kReplyGap = 8;
inline constexpr double kEditorTextLoss = 44;
inline constexpr double kEditorMinHeight = 15;
inline constexpr double kEditorPadding = 8;  // the editor box's height beyond its text
inline constexpr double kEditorBottom = 16;
inline constexpr double kEditorInsetX = 10;  // from the editor box to its field
inline constexpr double kEditorInsetY = 4;
inline constexpr double kFooterRow = 24;
inline constexpr double kFooterGap = 8;
inline constexpr double kChipPadding = 20;  // a chip's width beyond its label
inline constexpr double kChipHeight = 22;
inline constexpr double kShortLabelBelow = 54;  // room for the resolve label under which it shortens
inline constexpr double kDeleteSide = 20;
inline constexpr double kRadius = 10;
}  // namespace card

namespace contents {
inline constexpr double kHeaderTop = 12;
inline constexpr double kRowsTop = 38;
inline constexpr double kRowPitch = 32;
inline constexpr double kRowHeight = 30;
inline constexpr double kRowInset = 6;
inline constexpr double kTitleIndent = 12;
inline constexpr double kLevelIndent = 16;
inline constexpr double kPageRight = 16;  // from the sidebar's right edge to the page number's end
inline constexpr double kBottom = 8;
}  // namespace contents

namespace signatures {
inline constexpr double kSide = 14;
inline constexpr double kTitleTop = 12;
inline constexpr double kSwitchTop = 30;
inline constexpr double kSwitchHeight = 34;
inline constexpr double kBoxBelowSwitch = 46;  // from the switch's top to the box's top
inline constexpr double kTypedHeight = 58;
inline constexpr double kPadHeight = 96;
inline constexpr double kNameInsetX = 6;  // from the name box to the editor's field
inline constexpr double kClearPadding = 12;
inline constexpr double kButtonGap = 16;
inline constexpr double kButtonHeight = 38;
inline constexpr double kPlacedGap = 16;
inline constexpr double kRowsBelowTitle = 24;
inline constexpr double kRowPitch = 56;
inline constexpr double kRowHeight = 44;
inline constexpr double kBottom = 14;
inline constexpr std::string_view kClearLabel = "Clear";
}  // namespace signatures

}  // namespace pdf_viewer::ui
