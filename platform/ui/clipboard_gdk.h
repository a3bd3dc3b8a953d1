#pragma once
// The display's clipboard through GDK, for a window: text as UTF-8 text,
// images as a texture (which GDK offers to other programs as PNG too), and
// pastes read asynchronously on the main loop.
// Thread: UI thread (GTK's main loop) only.

#include <memory>

#include "platform/ui/clipboard.h"

typedef struct _GdkDisplay GdkDisplay;

namespace kesa_ui {

std::shared_ptr<Clipboard> gdk_clipboard(GdkDisplay* display);

}  // namespace kesa_ui
