// PdfApp: keeping the platform's search catalog in step with the open
// document. When the review or the document change, every record is upserted
// again (unchanged ones cost nothing) and the records no longer there are
// removed. Newly read page texts and new find results are published too, at
// most four times a second, so a search reading hundreds of pages does not
// rebuild the records on every frame.

#include <chrono>
#include <functional>
#include <set>

#include <fmt/format.h>

#include "actions/addresses.h"
#include "actions/catalog_publisher.h"
#include "app/pdf_app.h"
#include "platform/ui/search_catalog.h"
#include "platform/ui/search_text.h"
#include "platform/ui/state.h"

namespace pdf_viewer::app {
namespace {

constexpr auto kSearchRepublishInterval = std::chrono::milliseconds(250);

std::uint64_t mix(std::uint64_t seed, std::uint64_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

// What the published records depend on: the document and its review; and
// the known page texts with the find results.
std::pair<std::uint64_t, std::uint64_t> PdfApp::catalog_stamps() const {
    const std::string record = m_session.annotation_record ? m_session.annotation_record->id.value : "";
    std::uint64_t document = mix(m_session.loaded, m_review.version());
    document = mix(document, std::hash<std::string>{}(record));
    document = mix(document, std::hash<std::string>{}(m_session.display_name));
    document = mix(document, m_session.pages.size());
    std::uint64_t known_texts = 0;
    for (std::uint32_t page = 1; page <= m_session.pages.size(); ++page)
        if (m_session.text(page)) ++known_texts;
    return {document, mix(known_texts, m_search.generation)};
}

bool PdfApp::catalog_pending() const {
    if (!m_session.loaded && m_catalog_published.empty()) return false;
    const auto [document, search] = catalog_stamps();
    return m_catalog_document_stamp != document || m_catalog_search_stamp != search;
}

void PdfApp::publish_search_catalog(kesa_ui::State& state) {
    const auto [document_stamp, search_stamp] = catalog_stamps();
    if (m_catalog_document_stamp == document_stamp) {
        if (m_catalog_search_stamp == search_stamp) return;
        if (m_catalog_published_at && m_now - *m_catalog_published_at < kSearchRepublishInterval) return;
    }
    m_catalog_document_stamp = document_stamp;
    m_catalog_search_stamp = search_stamp;
    m_catalog_published_at = m_now;
    kesa_ui::SearchCatalog& catalog = state.search_catalog();
    const std::optional<std::string> record =
        m_session.annotation_record ? std::optional(m_session.annotation_record->id.value) : std::nullopt;

    std::vector<std::string> published;
    if (m_session.loaded) {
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
        if (auto status = actions::publish_catalog(catalog, input, published); !status) {
            // What was stored stays; nothing is removed until a publication succeeds.
            m_catalog_published.insert(m_catalog_published.end(), published.begin(), published.end());
            set_status_message(fmt::format("Search index unavailable: {}", status.error().message));
            return;
        }
    }
    const std::set<std::string> kept(published.begin(), published.end());
    for (const std::string& address : m_catalog_published)
        if (!kept.contains(address)) catalog.remove(address);
    m_catalog_published = std::move(published);
}

}  // namespace pdf_viewer::app
