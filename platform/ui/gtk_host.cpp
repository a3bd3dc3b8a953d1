#include "platform/ui/gtk_host.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <unistd.h>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <spdlog/spdlog.h>

#include "platform/store/record_set.h"
#include "platform/ui/access_bridge.h"
#include "platform/ui/action_bus.h"
#include "platform/ui/clipboard_gdk.h"
#include "platform/ui/frame.h"
#include "platform/ui/pick_service.h"
#include "platform/ui/scene.h"
#include "platform/ui/text_renderer.h"
#include "platform/ui/widget.h"
#include "platform/ui/window_input.h"
#include "platform/ui/window_pick_service.h"

namespace kesa_ui {
namespace {

// Everything the GTK callbacks reach through their user-data pointer.
struct Host {
    Host(LegacyLaunchInputs& inputs_, const Theme& theme_)
        : inputs(inputs_), theme(theme_), text(theme_.font_family) {}

    LegacyLaunchInputs& inputs;
    Theme theme;
    TextRenderer text;
    GMainLoop* loop = nullptr;
    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr;  // owned by the window
    GtkIMContext* im = nullptr;
    guint tick_id = 0;
    double scale = 1.0;
    double pinch_scale = 1.0;  // the zoom gesture's scale at the last step
    ClickCounter clicks;
    std::set<guint> keys_down;  // hardware keycodes held, to tell auto-repeat
    std::unique_ptr<AccessBridge> access;  // the tree's stand-ins for screen readers
    guint access_idle = 0;                 // a sync of the stand-ins after the frame drawn

    Widget& root() { return inputs.root(); }
    State& state() { return inputs.state(); }
};

void schedule(Host& host);

// A busy widget waits for results from other threads that only its update
// step collects, so it keeps getting frames until the work is done.
bool wants_frames(Widget& root) { return root.needs_frame() || root.needs_redraw() || root.busy(); }

gboolean on_tick(GtkWidget* area, GdkFrameClock*, gpointer data) {
    auto& host = *static_cast<Host*>(data);
    if (!wants_frames(host.root())) {
        host.tick_id = 0;
        return G_SOURCE_REMOVE;
    }
    gtk_widget_queue_draw(area);
    return G_SOURCE_CONTINUE;
}

// Asks for the next frame only while the widget wants one: a tick callback
// runs for as long as it animates, has a changed picture or is busy.
void schedule(Host& host) {
    if (!wants_frames(host.root())) return;
    gtk_widget_queue_draw(host.area);
    if (host.tick_id == 0)
        host.tick_id = gtk_widget_add_tick_callback(host.area, on_tick, &host, nullptr);
}

void deliver(Host& host, const Event& event) {
    host.root().handle_event(event, host.state());
    schedule(host);
}

// The stand-ins follow each drawn frame, once the frame is out: the tree
// reads what the frame drew, and the layer is not changed while GTK paints.
gboolean sync_access(gpointer data) {
    auto& host = *static_cast<Host*>(data);
    host.access_idle = 0;
    host.access->sync(host.root().accessibility_with_bindings());
    return G_SOURCE_REMOVE;
}

void perform_access_action(Host& host, const std::string& id, AccessAction action,
                           const std::optional<std::string>& value) {
    if (!host.root().perform_semantic_action(id, action, value, host.state()))
        spdlog::debug("accessibility action {} on {} not handled", access_action_name(action), id);
    schedule(host);
}

void on_draw(GtkDrawingArea*, cairo_t* cr, int width, int height, gpointer data) {
    auto& host = *static_cast<Host*>(data);
    {
        Scene scene(cr);
        run_frame(host.root(), host.state(), host.theme, host.text, scene,
                  Rect{0, 0, double(width), double(height)}, host.scale);
    }
    if (auto rect = host.root().ime_cursor_rect()) {
        GdkRectangle area{int(rect->x0), int(rect->y0), int(rect->width()), int(rect->height())};
        gtk_im_context_set_cursor_location(host.im, &area);
    }
    if (!host.access_idle) host.access_idle = g_idle_add(sync_access, &host);
    schedule(host);
}

void on_resize(GtkDrawingArea*, int width, int height, gpointer data) {
    auto& host = *static_cast<Host*>(data);
    deliver(host, Resize{double(width), double(height), host.scale});
}

void on_scale_changed(GObject*, GParamSpec*, gpointer data) {
    auto& host = *static_cast<Host*>(data);
    host.scale = gtk_widget_get_scale_factor(host.area);
    deliver(host, Resize{double(gtk_widget_get_width(host.area)),
                         double(gtk_widget_get_height(host.area)), host.scale});
    gtk_widget_queue_draw(host.area);
}

void on_active_changed(GObject*, GParamSpec*, gpointer data) {
    auto& host = *static_cast<Host*>(data);
    const bool focused = gtk_window_is_active(GTK_WINDOW(host.window));
    if (focused)
        gtk_im_context_focus_in(host.im);
    else
        gtk_im_context_focus_out(host.im);
    deliver(host, Focus{focused});
}

gboolean on_key_pressed(GtkEventControllerKey* controller, guint keyval, guint keycode,
                        GdkModifierType state, gpointer data) {
    auto& host = *static_cast<Host*>(data);
    const bool repeat = !host.keys_down.insert(keycode).second;
    // Ctrl+Q closes the window like its close button, whatever has focus.
    const auto mods = state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_ALT_MASK | GDK_SUPER_MASK);
    if (mods == GDK_CONTROL_MASK && (keyval == GDK_KEY_q || keyval == GDK_KEY_Q)) {
        g_main_loop_quit(host.loop);
        return TRUE;
    }
    // While a text field has focus the input method sees the key first; what
    // it consumes comes back as a commit or pre-edit. Otherwise every key,
    // printable or not, arrives as a Key event so single-key shortcuts work.
    if (host.root().text_input_focused()) {
        GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller));
        if (event && gtk_im_context_filter_keypress(host.im, event)) return TRUE;
    }
    deliver(host, key_event_from_gdk(keyval, state, repeat));
    return TRUE;
}

void on_key_released(GtkEventControllerKey* controller, guint, guint keycode, GdkModifierType,
                     gpointer data) {
    auto& host = *static_cast<Host*>(data);
    host.keys_down.erase(keycode);
    if (host.root().text_input_focused()) {
        GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller));
        if (event) gtk_im_context_filter_keypress(host.im, event);
    }
}

void on_commit(GtkIMContext*, const char* text, gpointer data) {
    deliver(*static_cast<Host*>(data), TextCommit{text ? text : ""});
}

void on_preedit_changed(GtkIMContext* im, gpointer data) {
    char* text = nullptr;
    int cursor = 0;
    gtk_im_context_get_preedit_string(im, &text, nullptr, &cursor);
    deliver(*static_cast<Host*>(data), Preedit{text ? text : "", cursor});
    g_free(text);
}

// Pointer events come through the legacy controller so that press and
// release always pair up (a click gesture drops the release of a drag).
// A surface position in the drawing area's coordinates.
std::optional<Point> area_point(Host& host, double sx, double sy) {
    GtkNative* native = gtk_widget_get_native(host.area);
    double tx = 0, ty = 0;
    gtk_native_get_surface_transform(native, &tx, &ty);
    graphene_point_t in = GRAPHENE_POINT_INIT(float(sx - tx), float(sy - ty));
    graphene_point_t out;
    if (!gtk_widget_compute_point(GTK_WIDGET(native), host.area, &in, &out)) return std::nullopt;
    return Point{out.x, out.y};
}

gboolean on_pointer_event(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
    auto& host = *static_cast<Host*>(data);
    const GdkEventType type = gdk_event_get_event_type(event);
    if (type != GDK_BUTTON_PRESS && type != GDK_BUTTON_RELEASE && type != GDK_MOTION_NOTIFY)
        return FALSE;
    double sx = 0, sy = 0;
    if (!gdk_event_get_position(event, &sx, &sy)) return FALSE;
    const auto pos = area_point(host, sx, sy);
    if (!pos) return FALSE;
    const std::uint32_t modifiers = modifiers_from_gdk(gdk_event_get_modifier_state(event));
    if (type == GDK_MOTION_NOTIFY) {
        // GDK folds the motions of one frame into one event; the positions it
        // folded come first, so a fast ink stroke keeps its shape.
        guint count = 0;
        GdkTimeCoord* history = gdk_event_get_history(event, &count);
        for (guint i = 0; i < count; ++i) {
            constexpr int kXY = GDK_AXIS_FLAG_X | GDK_AXIS_FLAG_Y;
            if ((history[i].flags & kXY) != kXY) continue;
            const double hx = history[i].axes[GDK_AXIS_X], hy = history[i].axes[GDK_AXIS_Y];
            if (const auto p = area_point(host, hx, hy)) deliver(host, PointerMove{*p, modifiers});
        }
        g_free(history);
        deliver(host, PointerMove{*pos, modifiers});
        return FALSE;
    }
    const int button = int(gdk_button_event_get_button(event));
    if (type == GDK_BUTTON_PRESS) {
        const int count = host.clicks.press(*pos, button, gdk_event_get_time(event));
        gtk_widget_grab_focus(host.area);
        deliver(host, PointerPress{*pos, button, count, modifiers});
    } else {
        deliver(host, PointerRelease{*pos, button, modifiers});
    }
    return FALSE;
}

gboolean on_scroll(GtkEventControllerScroll* controller, double dx, double dy, gpointer data) {
    auto& host = *static_cast<Host*>(data);
    GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller));
    // Discrete wheels report lines; touchpads and smooth wheels report pixels.
    const WheelUnit unit = event && gdk_scroll_event_get_unit(event) == GDK_SCROLL_UNIT_SURFACE
                               ? WheelUnit::Pixel
                               : WheelUnit::Line;
    const std::uint32_t modifiers = event ? modifiers_from_gdk(gdk_event_get_modifier_state(event)) : kModNone;
    // GDK's deltas point the way the view moves; ours the way the wheel turns.
    deliver(host, Wheel{-dx, -dy, unit, modifiers});
    return TRUE;
}

void on_zoom_begin(GtkGesture*, GdkEventSequence*, gpointer data) {
    static_cast<Host*>(data)->pinch_scale = 1.0;
}

void on_zoom_scale_changed(GtkGestureZoom*, double scale, gpointer data) {
    auto& host = *static_cast<Host*>(data);
    if (!(scale > 0) || !(host.pinch_scale > 0)) return;
    const double delta = scale / host.pinch_scale;
    host.pinch_scale = scale;
    deliver(host, Pinch{delta});
}

// The room changed under an idle window (another process wrote to it, or its
// server came or went): draw one frame, which pulls the changes, when the
// record set says there is something to show.
gboolean on_room_change(int, GIOCondition, gpointer data) {
    auto& host = *static_cast<Host*>(data);
    persist::RecordSet* records = host.state().records();
    if (records && records->take_room_change()) gtk_widget_queue_draw(host.area);
    return G_SOURCE_CONTINUE;
}

guint watch_room(Host& host) {
    persist::RecordSet* records = host.state().records();
    if (!records || records->change_fd() < 0) return 0;
    return g_unix_fd_add(records->change_fd(), G_IO_IN, on_room_change, &host);
}

gboolean on_close_request(GtkWindow*, gpointer data) {
    g_main_loop_quit(static_cast<Host*>(data)->loop);
    return TRUE;  // we destroy the window ourselves after the loop
}

gboolean on_stop_signal(gpointer data) {
    spdlog::info("stop signal received; shutting down");
    g_main_loop_quit(static_cast<Host*>(data)->loop);
    return G_SOURCE_CONTINUE;
}

void connect_input(Host& host) {
    GtkEventController* keys = gtk_event_controller_key_new();
    g_signal_connect(keys, "key-pressed", G_CALLBACK(on_key_pressed), &host);
    g_signal_connect(keys, "key-released", G_CALLBACK(on_key_released), &host);
    gtk_widget_add_controller(host.area, keys);

    GtkEventController* pointer = gtk_event_controller_legacy_new();
    g_signal_connect(pointer, "event", G_CALLBACK(on_pointer_event), &host);
    gtk_widget_add_controller(host.area, pointer);

    GtkEventController* scroll =
        gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
    g_signal_connect(scroll, "scroll", G_CALLBACK(on_scroll), &host);
    gtk_widget_add_controller(host.area, scroll);

    GtkGesture* zoom = gtk_gesture_zoom_new();
    g_signal_connect(zoom, "begin", G_CALLBACK(on_zoom_begin), &host);
    g_signal_connect(zoom, "scale-changed", G_CALLBACK(on_zoom_scale_changed), &host);
    gtk_widget_add_controller(host.area, GTK_EVENT_CONTROLLER(zoom));

    host.im = gtk_im_multicontext_new();
    gtk_im_context_set_client_widget(host.im, host.area);
    g_signal_connect(host.im, "commit", G_CALLBACK(on_commit), &host);
    g_signal_connect(host.im, "preedit-changed", G_CALLBACK(on_preedit_changed), &host);
}

// A picker's answer only comes to the widget through its update step: draw
// a frame, even in an idle window.
std::shared_ptr<WindowPickService> install_pickers(Host& host) {
    auto pickers = std::make_shared<WindowPickService>(GTK_WINDOW(host.window), portal_window_handle(GTK_WINDOW(host.window)),
                                                       [&host] { gtk_widget_queue_draw(host.area); });
    install_pick_service(pickers);
    return pickers;
}

// Publishes the root widget's actions under this process's name; a call
// from another program draws a frame, like input does.
std::unique_ptr<ActionBus> publish_actions(Host& host, const std::string& app_id) {
    ActionSurface* surface = host.root().action_surface();
    if (!surface || app_id.empty()) return nullptr;
    return std::make_unique<ActionBus>(kesa_actions::action_bus_names(app_id, static_cast<std::uint64_t>(getpid())),
                                       *surface, host.state(), [&host] { gtk_widget_queue_draw(host.area); });
}

}  // namespace

int run_window(LegacyLaunchInputs& inputs, const WindowOptions& options) {
    if (!gtk_init_check()) {
        std::fputs("cannot open a display: set DISPLAY or WAYLAND_DISPLAY, or use --screenshot\n",
                   stderr);
        inputs.flush();
        return 1;
    }
    // GTK names the program so in the recent files its file dialogs record, and
    // assistive clients list the window's application by these names.
    if (!g_get_prgname() && !options.program.empty()) g_set_prgname(options.program.c_str());
    g_set_application_name(options.title.c_str());
    Host host(inputs, options.theme);
    host.loop = g_main_loop_new(nullptr, FALSE);
    host.window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(host.window), options.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(host.window), int(options.size.width),
                                int(options.size.height));
    host.area = gtk_drawing_area_new();
    gtk_widget_set_focusable(host.area, TRUE);
    gtk_widget_set_hexpand(host.area, TRUE);
    gtk_widget_set_vexpand(host.area, TRUE);
    // Narrower than this, the toolbar's two ends would meet.
    gtk_widget_set_size_request(host.area, int(kMinWindowWidth), int(kMinWindowHeight));
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(host.area), on_draw, &host, nullptr);
    // The accessibility stand-ins lie over the drawing area, at its size.
    GtkWidget* overlay = gtk_overlay_new();
    gtk_overlay_set_child(GTK_OVERLAY(overlay), host.area);
    host.access = std::make_unique<AccessBridge>(
        [&host](const std::string& id, AccessAction action, const std::optional<std::string>& value) {
            perform_access_action(host, id, action, value);
        });
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), host.access->layer());
    gtk_window_set_child(GTK_WINDOW(host.window), overlay);
    host.clicks = ClickCounter::from_gtk_settings(gtk_widget_get_settings(host.window));

    g_signal_connect(host.area, "resize", G_CALLBACK(on_resize), &host);
    g_signal_connect(host.area, "notify::scale-factor", G_CALLBACK(on_scale_changed), &host);
    g_signal_connect(host.window, "notify::is-active", G_CALLBACK(on_active_changed), &host);
    g_signal_connect(host.window, "close-request", G_CALLBACK(on_close_request), &host);
    connect_input(host);
    const guint term_id = g_unix_signal_add(SIGTERM, on_stop_signal, &host);
    const guint int_id = g_unix_signal_add(SIGINT, on_stop_signal, &host);
    const guint room_id = watch_room(host);

    host.scale = gtk_widget_get_scale_factor(host.window);
    host.state().set_clipboard(gdk_clipboard(gtk_widget_get_display(host.window)));
    gtk_window_present(GTK_WINDOW(host.window));
    gtk_widget_grab_focus(host.area);
    const auto pickers = install_pickers(host);
    auto actions = publish_actions(host, options.app_id);
    g_main_loop_run(host.loop);
    actions.reset();
    install_pick_service(nullptr);
    pickers->shut_down();

    g_source_remove(term_id);
    g_source_remove(int_id);
    if (room_id) g_source_remove(room_id);
    if (host.tick_id) gtk_widget_remove_tick_callback(host.area, host.tick_id);
    if (host.access_idle) g_source_remove(host.access_idle);
    inputs.flush();
    gtk_im_context_set_client_widget(host.im, nullptr);
    g_object_unref(host.im);
    gtk_window_destroy(GTK_WINDOW(host.window));
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_main_loop_unref(host.loop);
    return 0;
}

}  // namespace kesa_ui
