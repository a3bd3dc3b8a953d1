/*
 * The first tick after set() stamps shown_at; later ticks measure visibility from that stamp.
 */
#include "ui/status_state.h"

#include "platform/ui/toast.h"

namespace pdf_viewer::ui {

void StatusState::tick(kesa_ui::Instant now) {
    if (!message) return;
    if (!shown_at) shown_at = now;
    else if (!kesa_ui::toast::is_visible(*shown_at, now)) clear();
}

}  // namespace pdf_viewer::ui
