#pragma once
// The chosen tool and marker colour, and which review mark is selected.
// Thread: UI thread only.

#include <cstddef>
#include <optional>
#include <string>

#include "ui/tool.h"

namespace pdf_viewer::ui {

struct ToolState {
    Tool tool = Tool::Select;
    std::size_t color = 0;  // index of the marker colour
    std::optional<std::string> selected_annotation;
    std::optional<std::string> selected_signature;
    // The five colours' popup of a toolbar too narrow for them, open.
    bool color_popup_open = false;

    void clear_mark_selection() {
        selected_annotation.reset();
        selected_signature.reset();
    }
};

}  // namespace pdf_viewer::ui
