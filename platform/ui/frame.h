#pragma once
// One frame of the frame contract (see widget.h), shared by the GTK window
// and the headless harness so both draw through the same steps.
// Thread: UI thread only.

#include "platform/ui/geometry.h"

namespace kesa_ui {

class Scene;
class State;
class TextRenderer;
class Widget;
struct Theme;

// Makes the shared document hold the record the widget asks for, when it
// differs from the current one. A failed switch is logged and retried on the
// next frame; the document stays as it was.
void sync_annotation_record(Widget& root, State& state);

// Pulls collaborators' changes, runs the update step, layout and draw into
// `scene`, marks the frame drawn and pushes local changes to the autosave writer.
void run_frame(Widget& root, State& state, const Theme& theme, TextRenderer& text, Scene& scene,
               const Rect& bounds, double scale);

}  // namespace kesa_ui
