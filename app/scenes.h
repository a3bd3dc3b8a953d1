#pragma once
// The fixed screenshot scenes: each sets up the application to show one
// state of the window (a menu open, a selection with its toolbar, the
// loading and error screens).
// Thread: the UI thread, before the first frame.

#include <optional>
#include <string>
#include <string_view>

namespace pdf_viewer::app {

class PdfApp;

inline constexpr std::string_view kSelectionPhrase = "the keeper climbed the iron stair and set the great wick alight";
inline constexpr std::string_view kSelectedWord = "keeper";
inline constexpr std::string_view kLoadingPath = "opening.pdf";
inline constexpr std::string_view kErrorMessage =
    "Could not open inaccessible.pdf: the file is unavailable or is not a readable PDF";

// Sets up `scene` on a fresh application. `path` is the start-up PDF, which
// the scenes that show a file open instead of the sample.
void set_up_scene(PdfApp& app, std::string_view scene, const std::optional<std::string>& path);

}  // namespace pdf_viewer::app
