// PdfApp: view operations (from scripts, the action framework and
// accessibility) and the view state that scripts read back.

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "app/pdf_app.h"
#include "app/pdf_operation.h"
#include "document/anno_color.h"
#include "platform/base/overloaded.h"

namespace pdf_viewer::app {
namespace {

// Returned for Open and SaveAs, which apply_view_operation rejects before any view change.
constexpr std::string_view kFileOperationsNeedHost = "file operations require the lifecycle-capable operation host";

std::string_view zoom_mode_name(ui::ZoomModeKind kind) {
    switch (kind) {
    case ui::ZoomModeKind::FitPage: return "fit_page";
    case ui::ZoomModeKind::FitWidth: return "fit_width";
    case ui::ZoomModeKind::Custom: break;
    }
    // Custom breaks out of the switch to this return, as does any value the switch does not list.
    return "custom";
}

}  // namespace

base::Result<bool> PdfApp::apply_view_operation(const PdfOperation& operation) {
    // File operations fail here, so only view operations reach the visit, and each of those is
    // followed by a redraw.
    if (std::holds_alternative<Open>(operation) || std::holds_alternative<SaveAs>(operation))
        return base::fail(std::string(kFileOperationsNeedHost));
    std::visit(base::Overloaded{
                   [&](const PreviousPage&) { ui::previous_page(m_view); },
                   [&](const NextPage&) { ui::next_page(m_view); },
                   [&](const ZoomIn&) { ui::zoom_by(m_view, ui::kZoomStep); },
                   [&](const ZoomOut&) { ui::zoom_by(m_view, 1 / ui::kZoomStep); },
                   [&](const FitPage&) { ui::fit_page(m_view); },
                   [&](const FitWidth&) { ui::fit_width(m_view); },
                   [&](const ToggleSidebar&) { ui::toggle_sidebar(m_view, m_tools.tool); },
                   [&](const ToggleRail&) { ui::toggle_rail(m_view, m_tools.tool); },
                   [&](const OpenSearch&) { open_search(); },
                   [&](const GoToPage& go) { ui::go_to_page(m_view, go.page); },
                   [&](const GoToSearchResult& go) { go_to_search_result(go); },
                   [](const auto&) {},
               },
               operation);
    request_redraw();
    return true;
}

base::Result<bool> PdfApp::apply_operation(std::string_view type, std::string_view json) {
    // There are three outcomes: a decode error is passed on, an empty optional returns false
    // without touching the view, and a decoded operation is logged as its raw JSON and applied.
    auto decoded = decode_operation(type, json);
    if (!decoded) return std::unexpected(decoded.error());
    if (!*decoded) return false;
    spdlog::debug("view operation {}", json);
    return apply_view_operation(**decoded);
}

std::optional<std::string> PdfApp::view_state_json() const {
    // ordered_json keeps the keys in the order written. document and status are null when absent,
    // and search.current is null when there are no results.
    nlohmann::ordered_json state{
        {"document", m_session.loaded ? nlohmann::ordered_json(m_session.display_name) : nlohmann::ordered_json()},
        {"page_count", page_count()},
        {"current_page", m_view.current_page},
        {"zoom", m_view.viewport.zoom()},
        {"zoom_mode", zoom_mode_name(m_view.zoom_mode.kind)},
        {"tool", ui::tool_name(m_tools.tool)},
        {"color", document::anno_color_name(static_cast<document::AnnoColor>(m_tools.color))},
        {"rail_visible", m_view.rail_visible},
        {"sidebar_visible", m_view.sidebar_visible},
        {"sidebar_tab", static_cast<int>(m_sidebar.tab)},
        {"search_open", m_view.search_open},
        {"narrow", m_view.narrow.value_or(false)},
        {"status", m_status.message ? nlohmann::ordered_json(*m_status.message) : nlohmann::ordered_json()},
        {"search",
         {{"query", m_search.field.text()},
          {"whole_word", m_search.whole_word},
          {"case_sensitive", m_search.match_case},
          {"count", m_search.results.size()},
          {"current", m_search.results.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(m_search.current)}}},
    };
    return state.dump();
}

}  // namespace pdf_viewer::app
