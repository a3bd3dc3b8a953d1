#pragma once
// The root widget interface the hosts (GTK window, frame harness) drive.
//
// Frame contract, per frame on the UI thread:
//   records.pull(); switch to annotation_record() if it changed;
//   update(state); apply_theme(theme); layout(ctx); draw(ctx);
//   frame_drawn(); records.push().
// Layout may settle the widget's state to the window (it is the last step
// that changes state); draw only reads it and returns nothing the host keeps.
// Between frames the host delivers input through handle_event and asks
// needs_redraw / needs_frame / busy whether to schedule another frame; an
// idle widget answers false to all three and gets no frames.
// Thread: UI thread only.

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/store/record_id.h"
#include "platform/ui/access_node.h"
#include "platform/ui/clock.h"
#include "platform/ui/event.h"
#include "platform/ui/geometry.h"

namespace kesa_ui {

class ActionSurface;
class Scene;
class State;
class TextRenderer;
struct Theme;

// The smallest window the hosts open: the root widget's layout may assume it.
inline constexpr double kMinWindowWidth = 360;
inline constexpr double kMinWindowHeight = 240;

// What layout receives: the window's rectangle (logical pixels), the device
// scale factor, the text renderer for measuring, the theme, and the frame's
// time from the state's clock.
struct LayoutContext {
    Rect bounds;
    double scale = 1.0;
    TextRenderer& text;
    const Theme& theme;
    Instant now;
};

// What draw receives: the target, the text renderer and theme of this host,
// and the frame's time from the state's clock.
struct DrawContext {
    Scene& scene;
    TextRenderer& text;
    const Theme& theme;
    Instant now;
};

class Widget {
public:
    virtual ~Widget() = default;

    // The full type name, for logs and tools: "app::RootThing".
    virtual std::string_view type_name() const = 0;
    // Per-frame work before layout: drain results, poll requests, sync state.
    virtual void update(State& state) { (void)state; }
    // Reads the theme's scale, spacing and text sizes before layout, every frame.
    virtual void apply_theme(const Theme& theme) { (void)theme; }
    // Places the widget in the context's bounds.
    virtual void layout(const LayoutContext& ctx) { (void)ctx; }
    virtual void draw(DrawContext& ctx) = 0;
    // Returns true when the event was consumed.
    virtual bool handle_event(const Event& event, State& state) {
        (void)event;
        (void)state;
        return false;
    }

    virtual std::string_view app_name() const { return type_name(); }
    virtual std::string_view short_name() const { return type_name(); }
    // The rectangle layout placed the widget in.
    virtual Rect content_rect() const { return {}; }
    // Where the input method should show its candidates, when a text input has focus.
    virtual std::optional<Rect> ime_cursor_rect() const { return std::nullopt; }
    virtual bool text_input_focused() const { return false; }

    // The record the shared document should hold; the host switches to it at
    // the start of a frame when it differs from the current one.
    virtual std::optional<record::RecordDescriptor> annotation_record() const {
        return std::nullopt;
    }

    // Applies an operation of `type` given as JSON text, as a script asks
    // (`--op`): true when applied, false when `type` is not one this widget
    // handles, or the decoder's or the operation's error.
    virtual base::Result<bool> apply_operation(std::string_view type, std::string_view json) {
        (void)type;
        (void)json;
        return false;
    }
    // The widget's view state as JSON text, for scripts (`--state`); none
    // when it keeps no view state.
    virtual std::optional<std::string> view_state_json() const { return std::nullopt; }
    // The resources and actions the widget publishes to other programs (a
    // window exports them on the session bus); none by default. Borrowed:
    // lives as long as the widget.
    virtual ActionSurface* action_surface() { return nullptr; }

    // The accessibility tree of what the widget shows, built from its
    // present state; by default one application node named after it.
    virtual AccessNode accessibility() const {
        return AccessNode{.role = AccessRole::Application, .label = std::string(app_name())};
    }
    // Performs a semantic action on the node with identifier `id`; `value`
    // is the new text of a set-value action. True when the widget handled it.
    virtual bool perform_semantic_action(std::string_view id, AccessAction action,
                                         const std::optional<std::string>& value, State& state) {
        (void)id;
        (void)action;
        (void)value;
        (void)state;
        return false;
    }
    // The tree the hosts hand to assistive clients: accessibility() with
    // the actions each node offers.
    virtual AccessNode accessibility_with_bindings() const { return semantic_action_bindings(accessibility()); }

    // Another frame is wanted right away (an animation is running).
    virtual bool needs_frame() const { return false; }
    // The picture changed and one more frame should be drawn.
    virtual bool needs_redraw() const { return false; }
    // Work is in flight whose result will change the picture (the harness
    // waits for this to end before taking a screenshot).
    virtual bool busy() const { return false; }
    // Called after a frame was drawn; clears the redraw request.
    virtual void frame_drawn() {}
};

}  // namespace kesa_ui
