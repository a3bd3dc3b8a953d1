#pragma once
// The screen shown in the document area while no document is shown: the
// call to open a PDF, the opening progress, or why opening failed.
// Thread: UI thread only (it measures with the UI thread's text renderer).

#include <optional>
#include <string_view>

#include "engine/open_error.h"
#include "platform/ui/geometry.h"
#include "platform/ui/forward.h"
#include "ui/password_field.h"

namespace pdf_viewer::ui {

inline constexpr std::string_view kNoDocumentTitle = "No document open";
inline constexpr std::string_view kNoDocumentSubtitle = "Choose a PDF to start reading.";
inline constexpr std::string_view kOpeningTitle = "Opening PDF…";
inline constexpr std::string_view kOpeningSubtitle = "Reading the selected document.";
inline constexpr std::string_view kOpenFailedTitle = "Couldn't open this document";
inline constexpr std::string_view kOpenButtonLabel = "Open a PDF…";

enum class EmptySituation { NoDocument, Opening, OpenFailed };

// The subtitle under "Couldn't open this document", chosen from the kind of
// the failure: a password hint, an unreadable-file hint, or the generic advice.
std::string_view error_subtitle(engine::OpenErrorKind kind);

struct EmptyStateView {
    EmptySituation situation = EmptySituation::NoDocument;
    engine::OpenErrorKind error_kind = engine::OpenErrorKind::Other;  // for OpenFailed
    // What the failure said, when it says more than its kind's advice (the
    // page limit a file exceeds); shown instead of the advice.
    std::string_view error_detail;
    std::optional<kesa_ui::Point> pointer;  // last pointer position, for hover
    bool pointer_down = false;        // the primary button is held
    // The password field, when a protected file asks for its password.
    std::optional<PasswordFieldView> password;
    double title_size = 20;
    double body_size = 14;
};

// Where the empty state puts its parts, centred in the document area.
struct EmptyStateLayout {
    kesa_ui::Rect area;
    double top = 0;  // the icon's top
    std::optional<kesa_ui::Rect> open_button;
    std::optional<kesa_ui::Rect> password_field;
};

EmptyStateLayout lay_out_empty_state(kesa_ui::TextRenderer& text, const kesa_ui::Rect& area,
                                     const EmptyStateView& view);
// Draws the empty state as laid out.
void draw_empty_state(kesa_ui::DrawContext& ctx, const EmptyStateLayout& layout, const EmptyStateView& view);

}  // namespace pdf_viewer::ui
