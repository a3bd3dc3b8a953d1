#pragma once
// Who the application is to the platform: the identifier its launch, its
// review room and its dispatched actions all carry, and its display name.

#include <string_view>

namespace pdf_viewer::actions {

// Reverse-DNS, 18 characters.
inline constexpr std::string_view kAppId = "org.pdfviewer.Main";
inline constexpr std::string_view kAppDisplayName = "PDF Viewer";

}  // namespace pdf_viewer::actions
