#pragma once
// Turns a program identifier into words for labels: "DuplicatePagePlan" ->
// "Duplicate page plan", "zoom-in" -> "Zoom in", "save_as" -> "Save as".
// Acronyms stay upper case ("ExportPDFFile" -> "Export PDF file").

#include <string>
#include <string_view>

namespace kesa_actions {

std::string humanize_identifier(std::string_view identifier);

}  // namespace kesa_actions
