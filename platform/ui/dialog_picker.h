#pragma once
// GTK's own file dialog, for desktops without a file portal. GTK is not
// thread-safe: the dialog lives on the GTK main loop, and the picker's thread
// posts it there and waits for its answer.

#include <memory>

#include "platform/ui/pick_request.h"
#include "platform/ui/pick_service.h"

typedef struct _GtkWindow GtkWindow;

namespace kesa_ui {

struct DialogShared;

class DialogPicker {
public:
    // `parent`: the window the dialogs belong to; borrowed until shut_down.
    explicit DialogPicker(GtkWindow* parent);

    // Shows the dialog on the main loop and waits for its answer; a
    // cancelled picker closes it. Thread: a picker's own, never the main one.
    PickOutcome pick(const PickRequest& request, PickCancel& cancel);

    // Closes every dialog, which answer cancelled, and makes later pickers
    // answer cancelled at once. Thread: the main one.
    void shut_down();

private:
    std::shared_ptr<DialogShared> m_shared;
};

}  // namespace kesa_ui
