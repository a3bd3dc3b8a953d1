#include "platform/ui/access_bridge.h"

#include <gtk/gtk.h>

#include <cmath>
#include <vector>

namespace kesa_ui {
struct StandIn;
void press_stand_in(StandIn& stand_in);
}  // namespace kesa_ui

// A stand-in that can be pressed: a fixed container (it may hold the
// stand-ins of its node's children) whose one widget action, which AT-SPI
// lists among its actions, performs the node's action.
G_BEGIN_DECLS
#define KESA_TYPE_ACCESS_CONTROL (kesa_access_control_get_type())
G_DECLARE_FINAL_TYPE(KesaAccessControl, kesa_access_control, KESA, ACCESS_CONTROL, GtkFixed)
G_END_DECLS

struct _KesaAccessControl {
    GtkFixed parent_instance;
    kesa_ui::StandIn* stand_in;  // cleared before the stand-in goes
};

G_DEFINE_TYPE(KesaAccessControl, kesa_access_control, GTK_TYPE_FIXED)

static void kesa_access_control_press(GtkWidget* widget, const char*, GVariant*) {
    if (kesa_ui::StandIn* stand_in = KESA_ACCESS_CONTROL(widget)->stand_in)
        kesa_ui::press_stand_in(*stand_in);
}

static void kesa_access_control_class_init(KesaAccessControlClass* klass) {
    gtk_widget_class_install_action(GTK_WIDGET_CLASS(klass), "access.activate", nullptr,
                                    kesa_access_control_press);
}

static void kesa_access_control_init(KesaAccessControl* self) {
    self->stand_in = nullptr;
}

namespace kesa_ui {

enum class WidgetKind { Group, Control, Field };
struct BridgeState;

struct StandIn {
    BridgeState* bridge = nullptr;
    WidgetKind kind = WidgetKind::Group;
    AccessNode node;              // as shown, without its children
    Point at;                     // the widget's top-left in the layer
    GtkWidget* widget = nullptr;  // owned by its parent widget
    std::vector<std::unique_ptr<StandIn>> children;
    gulong changed_handler = 0;  // text fields
    guint pending_value = 0;     // idle source sending a text field's new text

    ~StandIn();
};

struct BridgeState {
    AccessBridge::Perform perform;
    StandIn root;  // its widget is the layer
    AccessBridge::Counts counts;
};

struct AccessBridge::Impl : BridgeState {};

namespace {

GtkAccessibleRole gtk_role(AccessRole role) {
    switch (role) {
        case AccessRole::Toolbar:
            return GTK_ACCESSIBLE_ROLE_TOOLBAR;
        case AccessRole::Button:
        case AccessRole::Toggle:
            return GTK_ACCESSIBLE_ROLE_BUTTON;  // a pressed state makes a toggle
        case AccessRole::List:
            return GTK_ACCESSIBLE_ROLE_LIST;
        case AccessRole::ListItem:
            return GTK_ACCESSIBLE_ROLE_LIST_ITEM;
        case AccessRole::Heading:
            return GTK_ACCESSIBLE_ROLE_HEADING;
        case AccessRole::Text:
            return GTK_ACCESSIBLE_ROLE_LABEL;
        case AccessRole::TextField:
            return GTK_ACCESSIBLE_ROLE_TEXT_BOX;
        case AccessRole::RadioButton:
            return GTK_ACCESSIBLE_ROLE_RADIO;
        case AccessRole::TabList:
            return GTK_ACCESSIBLE_ROLE_TAB_LIST;
        case AccessRole::Tab:
            return GTK_ACCESSIBLE_ROLE_TAB;
        case AccessRole::Document:
            return GTK_ACCESSIBLE_ROLE_DOCUMENT;
        case AccessRole::Menu:
            return GTK_ACCESSIBLE_ROLE_MENU;
        case AccessRole::MenuItem:
            return GTK_ACCESSIBLE_ROLE_MENU_ITEM;
        case AccessRole::Application:
        case AccessRole::Group:
            break;
    }
    return GTK_ACCESSIBLE_ROLE_GROUP;
}

WidgetKind kind_of(const AccessNode& node) {
    if (node.role == AccessRole::TextField) return WidgetKind::Field;
    return node.actions.empty() ? WidgetKind::Group : WidgetKind::Control;
}

// The node's own fields, without its children.
AccessNode own(const AccessNode& node) {
    AccessNode copy{.role = node.role,
                    .label = node.label,
                    .id = node.id,
                    .value = node.value,
                    .description = node.description,
                    .rect = node.rect,
                    .checked = node.checked,
                    .selected = node.selected,
                    .text = node.text,
                    .masked = node.masked,
                    .actions = node.actions};
    return copy;
}

bool same_own(const AccessNode& shown, const AccessNode& node) {
    return shown.role == node.role && shown.label == node.label && shown.id == node.id &&
           shown.value == node.value && shown.description == node.description && shown.rect == node.rect &&
           shown.checked == node.checked && shown.selected == node.selected && shown.text == node.text &&
           shown.masked == node.masked && shown.actions == node.actions;
}

// What a screen reader reads after the name: the value, a state shown as
// text and the description, as sentences.
std::string description_of(const AccessNode& node) {
    std::string out;
    auto add = [&](const std::optional<std::string>& part) {
        if (!part || part->empty()) return;
        if (!out.empty()) out += out.back() == '.' ? " " : ". ";
        out += *part;
    };
    add(node.value);
    if (node.role != AccessRole::TextField) add(node.text);
    add(node.description);
    return out;
}

GtkAccessibleTristate tristate(bool on) {
    return on ? GTK_ACCESSIBLE_TRISTATE_TRUE : GTK_ACCESSIBLE_TRISTATE_FALSE;
}

gboolean send_value(gpointer data) {
    auto& stand_in = *static_cast<StandIn*>(data);
    stand_in.pending_value = 0;
    if (stand_in.node.id)
        stand_in.bridge->perform(*stand_in.node.id, AccessAction::SetValue,
                                 std::string(gtk_editable_get_text(GTK_EDITABLE(stand_in.widget))));
    return G_SOURCE_REMOVE;
}

// A client replaces a field's text as a deletion and an insertion; only the
// text they leave is sent.
void on_field_changed(GtkEditable*, gpointer data) {
    auto& stand_in = *static_cast<StandIn*>(data);
    if (!stand_in.pending_value) stand_in.pending_value = g_idle_add(send_value, &stand_in);
}

GtkWidget* make_widget(StandIn& s, const AccessNode& node) {
    const GtkAccessibleRole role = gtk_role(node.role);
    switch (s.kind) {
        case WidgetKind::Field: {
            GtkWidget* entry = GTK_WIDGET(g_object_new(GTK_TYPE_ENTRY, "accessible-role", role, nullptr));
            s.changed_handler = g_signal_connect(entry, "changed", G_CALLBACK(on_field_changed), &s);
            return entry;
        }
        case WidgetKind::Control: {
            auto* control =
                KESA_ACCESS_CONTROL(g_object_new(KESA_TYPE_ACCESS_CONTROL, "accessible-role", role, nullptr));
            control->stand_in = &s;
            return GTK_WIDGET(control);
        }
        case WidgetKind::Group:
            break;
    }
    return GTK_WIDGET(g_object_new(GTK_TYPE_FIXED, "accessible-role", role, nullptr));
}

// Sets what differs between the node shown and `node` (everything when fresh).
void apply(StandIn& s, const AccessNode& node, bool fresh) {
    const AccessNode& was = s.node;
    GtkAccessible* accessible = GTK_ACCESSIBLE(s.widget);
    if (fresh || was.label != node.label)
        gtk_accessible_update_property(accessible, GTK_ACCESSIBLE_PROPERTY_LABEL, node.label.c_str(), -1);
    const std::string description = description_of(node);
    if (fresh || description != description_of(was))
        gtk_accessible_update_property(accessible, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, description.c_str(),
                                       -1);
    if (node.checked && (fresh || was.checked != node.checked)) {
        const GtkAccessibleState state = node.role == AccessRole::RadioButton ? GTK_ACCESSIBLE_STATE_CHECKED
                                                                              : GTK_ACCESSIBLE_STATE_PRESSED;
        gtk_accessible_update_state(accessible, state, tristate(*node.checked), -1);
    }
    const bool selectable = node.role == AccessRole::Tab || node.role == AccessRole::ListItem ||
                            node.role == AccessRole::MenuItem;
    if (selectable && (fresh || was.selected != node.selected))
        gtk_accessible_update_state(accessible, GTK_ACCESSIBLE_STATE_SELECTED, gboolean(node.selected), -1);
    // A masked field reads out as its invisible characters, so a password a
    // client types into the stand-in is not read back to it.
    if (s.kind == WidgetKind::Field && (fresh || was.masked != node.masked))
        gtk_entry_set_visibility(GTK_ENTRY(s.widget), !node.masked);
    if (s.kind == WidgetKind::Field && (fresh || was.text != node.text)) {
        g_signal_handler_block(s.widget, s.changed_handler);
        gtk_editable_set_text(GTK_EDITABLE(s.widget), node.text.value_or("").c_str());
        g_signal_handler_unblock(s.widget, s.changed_handler);
    }
}

int pixels(double length) {
    return std::max(0, static_cast<int>(std::lround(length)));
}

// Puts the widget at its node's rectangle, relative to its parent's widget;
// a node that is not drawn sits at its parent's corner with no size.
void place(StandIn& s, const AccessNode& node, const StandIn& parent, bool fresh) {
    const Point at = node.rect.is_empty() ? parent.at : node.rect.origin();
    const double x = at.x - parent.at.x, y = at.y - parent.at.y;
    if (fresh)
        gtk_fixed_put(GTK_FIXED(parent.widget), s.widget, x, y);
    else if (at != s.at)
        gtk_fixed_move(GTK_FIXED(parent.widget), s.widget, x, y);
    s.at = at;
    if (fresh || node.rect != s.node.rect)
        gtk_widget_set_size_request(s.widget, pixels(node.rect.width()), pixels(node.rect.height()));
}

void sync_children(StandIn& parent, const std::vector<AccessNode>& nodes);

// Brings an existing stand-in in step with `node`, or fills a fresh one.
void sync_stand_in(StandIn& s, const AccessNode& node, StandIn& parent, bool fresh) {
    if (fresh || !same_own(s.node, node)) {
        if (!fresh) ++s.bridge->counts.updated;
        place(s, node, parent, fresh);
        apply(s, node, fresh);
        s.node = own(node);
    }
    if (s.kind != WidgetKind::Field) sync_children(s, node.children);
}

// Children are matched by position; one whose kind of widget or role
// changed is made anew, since GTK fixes a widget's role when it is made.
void sync_children(StandIn& parent, const std::vector<AccessNode>& nodes) {
    auto& children = parent.children;
    parent.bridge->counts.removed += children.size() > nodes.size() ? children.size() - nodes.size() : 0;
    if (children.size() > nodes.size()) children.resize(nodes.size());
    GtkWidget* previous = nullptr;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const AccessNode& node = nodes[i];
        const bool reusable =
            i < children.size() && children[i]->kind == kind_of(node) && children[i]->node.role == node.role;
        if (!reusable) {
            auto s = std::make_unique<StandIn>();
            s->bridge = parent.bridge;
            s->kind = kind_of(node);
            s->widget = make_widget(*s, node);
            ++parent.bridge->counts.created;
            if (i < children.size()) {
                ++parent.bridge->counts.removed;
                children[i] = std::move(s);
            } else {
                children.push_back(std::move(s));
            }
            sync_stand_in(*children[i], node, parent, true);
        } else {
            sync_stand_in(*children[i], node, parent, false);
        }
        // Assistive clients list children in widget order.
        GtkWidget* widget = children[i]->widget;
        if (gtk_widget_get_prev_sibling(widget) != previous)
            gtk_widget_insert_after(widget, parent.widget, previous);
        previous = widget;
    }
}

}  // namespace

void press_stand_in(StandIn& stand_in) {
    if (!stand_in.node.id || stand_in.node.actions.empty()) return;
    stand_in.bridge->perform(*stand_in.node.id, stand_in.node.actions.front(), std::nullopt);
}

StandIn::~StandIn() {
    children.clear();
    if (pending_value) g_source_remove(pending_value);
    if (!widget) return;
    if (changed_handler) g_signal_handler_disconnect(widget, changed_handler);
    if (KESA_IS_ACCESS_CONTROL(widget)) KESA_ACCESS_CONTROL(widget)->stand_in = nullptr;
    if (bridge && widget != bridge->root.widget) {
        if (GtkWidget* parent = gtk_widget_get_parent(widget)) gtk_fixed_remove(GTK_FIXED(parent), widget);
    }
}

AccessBridge::AccessBridge(Perform perform) : m(std::make_unique<Impl>()) {
    m->perform = std::move(perform);
    m->root.bridge = m.get();
    m->root.widget = GTK_WIDGET(g_object_ref_sink(
        g_object_new(GTK_TYPE_FIXED, "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr)));
    GtkWidget* layer = m->root.widget;
    // Seen by assistive clients only: nothing drawn, no pointer, no keyboard.
    gtk_widget_set_opacity(layer, 0.0);
    gtk_widget_set_can_target(layer, FALSE);
    gtk_widget_set_can_focus(layer, FALSE);
}

AccessBridge::~AccessBridge() {
    GtkWidget* layer = m->root.widget;
    m->root.children.clear();
    m->root.widget = nullptr;
    g_object_unref(layer);
}

GtkWidget* AccessBridge::layer() const {
    return m->root.widget;
}

void AccessBridge::sync(const AccessNode& root) {
    StandIn& r = m->root;
    if (r.node.label != root.label || description_of(r.node) != description_of(root)) apply(r, root, true);
    r.node = own(root);
    r.node.rect = {};  // the layer covers the drawing area, whose corner is the tree's origin
    sync_children(r, root.children);
}

const AccessBridge::Counts& AccessBridge::counts() const {
    return m->counts;
}

}  // namespace kesa_ui
