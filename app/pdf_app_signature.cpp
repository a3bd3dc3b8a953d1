// PdfApp: placing the prepared signature with the Sign tool, and the placed
// signatures the sidebar lists.

#include <chrono>

#include "app/pdf_app.h"
#include "platform/base/uuid.h"
#include "ui/signature_pad.h"

namespace pdf_viewer::app {
namespace {

constexpr std::string_view kSignFirst = "Draw your signature first, then click a page";

}  // namespace

// The signature goes where the page was pressed, kept inside the page; it
// becomes the selection and the Sign tool stays on for the next one.
void PdfApp::place_signature(const ui::PagePoint& at, kesa_ui::State& state) {
    std::optional<ui::SignatureContent> content = ui::current_signature(m_sidebar.pad);
    if (!content) return set_status_message(std::string(kSignFirst));
    const kesa_ui::Rect r = ui::placement_rect({at.x, at.y}, ui::page_size(m_view, at.page - 1));
    document::AddSignature signature{.id = base::uuid_v4(),
                                     .page = at.page,
                                     .x = r.x0,
                                     .y = r.y0,
                                     .w = r.width(),
                                     .h = r.height(),
                                     .signer = m_sidebar.signer,
                                     .date = ui::utc_date(std::chrono::system_clock::now()),
                                     .strokes = std::move(content->strokes)};
    dispatch(signature, state);
    m_tools.selected_annotation.reset();
    m_tools.selected_signature = signature.id;
    reveal_in_sidebar(ui::SidebarTab::Signatures, std::move(signature.id));
}

void PdfApp::select_placed_signature(std::size_t index) {
    const auto& signatures = m_review.items().signatures;
    if (index >= signatures.size()) return;
    m_tools.selected_annotation.reset();
    m_tools.selected_signature = signatures[index].id;
    ui::go_to_page(m_view, signatures[index].page);
}

void PdfApp::delete_placed_signature(const std::string& id, kesa_ui::State& state) {
    if (!m_review.find_signature(id)) return;
    dispatch(document::DeleteSignature{id}, state);
    if (m_tools.selected_signature == id) m_tools.selected_signature.reset();
}

}  // namespace pdf_viewer::app
