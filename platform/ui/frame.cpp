/*
 * Runs one frame in a fixed order: pull collaborators' changes, switch the shared document to the
 * record the root asks for, then update, theme, layout, draw, mark drawn and push local changes.
 * Every record step is skipped when the state has no record set.
 */
#include "platform/ui/frame.h"

#include <spdlog/spdlog.h>

#include "platform/store/record_set.h"
#include "platform/ui/scene.h"
#include "platform/ui/state.h"
#include "platform/ui/theme.h"
#include "platform/ui/widget.h"

namespace kesa_ui {

void sync_annotation_record(Widget& root, State& state) {
    persist::RecordSet* records = state.records();
    if (!records) return;
    auto wanted = root.annotation_record();
    if (!wanted) return;
    auto current = records->identity();
    // Already on the wanted record: switch_to is not called.
    if (current && *current == wanted->id) return;
    if (auto status = records->switch_to(*wanted); !status)
        spdlog::warn("switching the shared document to record {} failed: {}", wanted->id.value,
                     status.error().message);
}

void run_frame(Widget& root, State& state, const Theme& theme, TextRenderer& text, Scene& scene,
               const Rect& bounds, double scale) {
    // Pulled before the switch and the update step so the widget sees collaborators' latest
    // changes in this frame.
    if (persist::RecordSet* records = state.records()) {
        if (auto status = records->pull(); !status)
            spdlog::warn("pulling collaborators' changes failed: {}", status.error().message);
    }
    sync_annotation_record(root, state);
    root.update(state);
    root.apply_theme(theme);
    root.layout(LayoutContext{bounds, scale, text, theme, state.now()});
    DrawContext ctx{scene, text, theme, state.now()};
    root.draw(ctx);
    root.frame_drawn();
    if (persist::RecordSet* records = state.records()) records->push();
}

}  // namespace kesa_ui
