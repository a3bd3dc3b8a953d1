#pragma once
// Makes a widget's accessibility tree reachable by screen readers through
// the window's own accessibility support (AT-SPI on Linux). GTK exposes only
// real, mapped widgets, so the bridge keeps a layer of stand-in widgets that
// mirror the tree node for node: fully transparent, never targeted by the
// pointer and never focused, laid over the drawing area at the nodes'
// rectangles, carrying each node's role, label, description and states.
// Actions an assistive client takes on a stand-in (pressing it, setting a
// text field's text) come back through `Perform` with the node's identifier.
//
// sync() compares the new tree with the one the stand-ins show: unchanged
// nodes cost a comparison, changed ones are updated in place, and widgets
// are created or destroyed only where nodes appear, disappear or change
// their kind of widget.
// Thread: GTK's main thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/access_node.h"

typedef struct _GtkWidget GtkWidget;

namespace kesa_ui {

class AccessBridge {
  public:
    using Perform = std::function<void(const std::string& id, AccessAction action,
                                       const std::optional<std::string>& value)>;

    explicit AccessBridge(Perform perform);
    ~AccessBridge();
    AccessBridge(const AccessBridge&) = delete;
    AccessBridge& operator=(const AccessBridge&) = delete;

    // The layer of stand-ins, to be put over the drawing area (an overlay of
    // the same size). The bridge holds a reference for its lifetime.
    GtkWidget* layer() const;

    // Brings the stand-ins in step with `root` (a tree with its bindings).
    void sync(const AccessNode& root);

    // What the syncs so far did, for tests and logs.
    struct Counts {
        std::size_t created = 0;  // stand-ins made
        std::size_t updated = 0;  // stand-ins whose node changed
        std::size_t removed = 0;  // stand-ins dropped
    };
    const Counts& counts() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace kesa_ui
