#pragma once
// The desktop's file portal (org.freedesktop.portal.FileChooser) over the
// session bus: the dialog the desktop itself shows, also from inside a
// sandbox. Thread: a picker's own (it runs a private GLib main context).

#include <optional>
#include <string>

#include "platform/ui/pick_request.h"
#include "platform/ui/pick_service.h"

namespace kesa_ui {

// Shows the picker through the portal and waits for its answer. nullopt when
// no portal answers on the session bus (none running, or no session bus),
// so that the caller shows a dialog of its own. `parent_window` is the
// portal's handle of the window the dialog belongs to ("x11:1e00003"), or
// empty. A cancelled picker closes the portal's dialog.
std::optional<PickOutcome> pick_with_portal(const PickRequest& request, PickCancel& cancel,
                                            const std::string& parent_window);

}  // namespace kesa_ui
