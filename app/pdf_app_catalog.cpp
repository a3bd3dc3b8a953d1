// PdfApp: keeping the platform's search catalog in step with the open
// document. When the review or the document change, every record is upserted
// again (unchanged ones cost nothing), a few milliseconds' worth per frame,
// and once all are stored the records no longer there are removed. Newly
// read page texts and new find results are published too, at most four
// times a second, so a search reading hundreds of pages does not rebuild the
// records on every frame.

#include <chrono>
#include <functional>
#include <set>

#include <fmt/format.h>

#include "actions/addresses.h"
#include "actions/catalog_publisher.h"
#include "app/pdf_app.h"
#include "platform/ui/search_catalog.h"
#include "platform/ui/search_text.h"
#include "platform/ui/cached_layer.h"
#include "platform/ui/state.h"

namespace pdf_viewer::app {
namespace {

constexpr auto kSearchRepublishInterval = std::chrono::milliseconds(250);
constexpr auto kPublicationBudgetPerFrame = std::chrono::milliseconds(3);

}  // namespace

// What the published records depend on: the document and its review; and
// the known page texts with the find results.
std::pair<std::uint64_t, std::uint64_t> PdfApp::catalog_stamps() const {
    const std::string record = m_session.annotation_record ? m_session.annotation_record->id.value : "";
    std::uint64_t document = kesa_ui::stamp_mix(m_session.loaded, m_review.version());
    document = kesa_ui::stamp_mix(document, std::hash<std::string>{}(record));
    document = kesa_ui::stamp_mix(document, std::hash<std::string>{}(m_session.display_name));
    document = kesa_ui::stamp_mix(document, m_session.pages.size());
    std::uint64_t known_texts = 0;
    for (std::uint32_t page = 1; page <= m_session.pages.size(); ++page)
        if (m_session.text(page)) ++known_texts;
    return {document, kesa_ui::stamp_mix(known_texts, m_search.generation)};
}

bool PdfApp::catalog_pending() const {
    if (m_catalog_run) return true;
    if (!m_session.loaded && m_catalog_published.empty()) return false;
    const auto [document, search] = catalog_stamps();
    return m_catalog_document_stamp != document || m_catalog_search_stamp != search;
}

void PdfApp::publish_search_catalog(kesa_ui::State& state) {
    const auto [document_stamp, search_stamp] = catalog_stamps();
    const bool document_changed = m_catalog_document_stamp != document_stamp;
    const bool search_due = m_catalog_search_stamp != search_stamp &&
                            (!m_catalog_published_at || m_now - *m_catalog_published_at >= kSearchRepublishInterval);
    if (document_changed || search_due) {
        m_catalog_document_stamp = document_stamp;
        m_catalog_search_stamp = search_stamp;
        m_catalog_published_at = m_now;
        start_catalog_publication();
    }
    if (m_catalog_run) continue_catalog_publication(state.search_catalog());
}

// A newer publication replaces one still running; what that one stored
// counts as ours until the newer one finishes and removes what it lacks.
void PdfApp::start_catalog_publication() {
    if (m_catalog_run) {
        auto stored = m_catalog_run->take_published();
        m_catalog_published.insert(m_catalog_published.end(), stored.begin(), stored.end());
    }
    std::vector<kesa_ui::SearchRecord> records;
    if (m_session.loaded) {
        const std::optional<std::string> record =
            m_session.annotation_record ? std::optional(m_session.annotation_record->id.value) : std::nullopt;
        actions::CatalogInput input;
        input.doc = actions::document_id(record, m_session.sample);
        input.title = m_session.display.title.empty() ? m_session.display_name : m_session.display.title;
        for (std::uint32_t page = 1; page <= m_session.pages.size(); ++page) {
            input.page_entries.push_back(m_session.pages[page - 1].entry_id);
            const engine::TextLayer* text = m_session.text(page);
            input.page_texts.push_back(text ? std::string_view(text->text) : std::string_view());
        }
        input.outline = m_session.outline;
        input.review = m_review.items();
        input.find.query = m_search.query();
        input.find.key = kesa_ui::search::provider::normalize_search_text(input.find.query);
        for (const ui::SearchHit& hit : m_search.results) input.find.hit_pages.push_back(hit.page);
        records = actions::catalog_records(input);
    }
    m_catalog_run = std::make_unique<actions::CatalogPublication>(std::move(records));
}

void PdfApp::continue_catalog_publication(kesa_ui::SearchCatalog& catalog) {
    const auto done = m_catalog_run->step(catalog, kPublicationBudgetPerFrame);
    if (!done) {
        // What was stored stays; nothing is removed until a publication succeeds.
        auto stored = m_catalog_run->take_published();
        m_catalog_published.insert(m_catalog_published.end(), stored.begin(), stored.end());
        m_catalog_run.reset();
        set_status_message(fmt::format("Search index unavailable: {}", done.error().message));
        return;
    }
    if (!*done) return;
    std::vector<std::string> published = m_catalog_run->take_published();
    m_catalog_run.reset();
    const std::set<std::string> kept(published.begin(), published.end());
    for (const std::string& address : m_catalog_published)
        if (!kept.contains(address)) catalog.remove(address);
    m_catalog_published = std::move(published);
}

}  // namespace pdf_viewer::app
