// PdfApp: the snapshot the published resources are built from, and the
// surface that publishes them.

#include <chrono>

#include "actions/addresses.h"
#include "actions/app_identity.h"
#include "app/app_action_surface.h"
#include "app/pdf_app.h"
#include "document/anno_color.h"
#include "platform/ui/search_text.h"
#include "ui/signature_pad.h"

namespace pdf_viewer::app {
namespace {

// Returns the shared plan as it stands when one exists; otherwise it builds one entry per loaded
// page, numbered from 1, so the snapshot always lists every page of a loaded document.
std::vector<document::PagePlanEntry> shown_plan(const PdfApp& app) {
    const DocumentSession& session = app.session();
    // An unloaded session publishes no plan at all, whatever the page list holds.
    if (!session.loaded) return {};
    if (!session.plan_sync.plan.empty()) return session.plan_sync.plan;
    // Pages not backed by a shared plan (yet): their ids as shown.
    std::vector<document::PagePlanEntry> plan;
    // For example, three pages at indexes 0, 1 and 2 become entries numbered 1, 2 and 3, each
    // carrying its page's entry id and an empty third field.
    for (std::size_t i = 0; i < session.pages.size(); ++i) plan.push_back({session.pages[i].entry_id, i + 1, {}});
    return plan;
}

// Keeps the raw query next to its normalized form and both options. It then adds one page number
// per hit in result order, so a page with three hits appears three times.
actions::SearchSnapshot search_snapshot(const ui::SearchState& search) {
    actions::SearchSnapshot s{search.query(), kesa_ui::search::provider::normalize_search_text(search.query()),
                              search.whole_word, search.match_case, {}};
    for (const ui::SearchHit& hit : search.results) s.hit_pages.push_back(hit.page);
    return s;
}

}  // namespace

actions::ViewSnapshot view_snapshot(const PdfApp& app) {
    const DocumentSession& session = app.session();
    const auto& record = session.annotation_record;
    actions::ViewSnapshot s;
    // The document id uses the annotation record's id when there is a record, and no id otherwise;
    // the sample flag goes in either way.
    s.doc = actions::document_id(record ? std::optional(record->id.value) : std::nullopt, session.sample);
    // The title falls back from the display title to the display name, and then to the app's own
    // name.
    s.title = !session.display.title.empty() ? session.display.title : session.display_name;
    if (s.title.empty()) s.title = std::string(actions::kAppDisplayName);
    s.current_page = app.view().current_page;
    s.page_count = app.page_count();
    s.plan = shown_plan(app);
    s.review = app.review().items();
    s.search = search_snapshot(app.search());
    s.outline = session.outline;
    s.author = app.author();
    s.marker_color = std::string(document::anno_color_name(static_cast<document::AnnoColor>(app.tools().color)));
    s.today = ui::utc_date(std::chrono::system_clock::now());
    // current_page is 1-based, so this guard keeps the index in range; outside it the page size
    // fields keep their defaults.
    if (s.current_page >= 1 && s.current_page <= session.pages.size()) {
        s.page_width = session.pages[s.current_page - 1].size.width;
        s.page_height = session.pages[s.current_page - 1].size.height;
    }
    return s;
}

kesa_ui::ActionSurface* PdfApp::action_surface() {
    // The surface is made on the first call and owned by the app; later calls return the same
    // pointer.
    if (!m_action_surface) m_action_surface = std::make_unique<AppActionSurface>(*this);
    return m_action_surface.get();
}

}  // namespace pdf_viewer::app
