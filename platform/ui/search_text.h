#pragma once
// The text form search compares: Unicode full case folding, so "PDF",
// "pdf" and "Pdf" are one, and "STRASSE" meets "Straße". Ill-formed UTF-8
// passes through unchanged.
// Thread: any.

#include <string>
#include <string_view>

namespace kesa_ui::search::provider {

std::string normalize_search_text(std::string_view utf8);

}  // namespace kesa_ui::search::provider
