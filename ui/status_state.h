#pragma once
// The transient status message (a toast that fades by itself) and the load
// error shown on the empty screen while no document is loaded.
// Thread: UI thread only.

#include <optional>
#include <string>

#include "engine/open_error.h"
#include "platform/ui/clock.h"

namespace pdf_viewer::ui {

struct StatusState {
    std::optional<std::string> message;
    // Stamped by the first frame that shows the message, so the fade starts
    // when the user can first see it.
    std::optional<kesa_ui::Instant> shown_at;
    std::optional<std::string> load_error;
    engine::OpenErrorKind load_error_kind = engine::OpenErrorKind::Other;
    // The cause as the opening code gave it ("the PDF has more than the
    // 2048-page open limit"), without the file's path.
    std::string load_error_reason;

    void set(std::string text) {
        message = std::move(text);
        shown_at.reset();
    }
    void clear() {
        message.reset();
        shown_at.reset();
    }
    // Stamps a new message, and drops one whose toast has faded out.
    void tick(kesa_ui::Instant now);
};

}  // namespace pdf_viewer::ui
