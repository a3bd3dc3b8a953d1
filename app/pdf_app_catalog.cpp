// PdfApp: keeping the platform's search catalog in step with the open
// document. When the review, the document, its known page texts or the find
// results change, every record is upserted again (unchanged ones cost
// nothing) and the records no longer there are removed.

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

std::uint64_t mix(std::uint64_t seed, std::uint64_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

void PdfApp::publish_search_catalog(kesa_ui::State& state) {
    kesa_ui::SearchCatalog& catalog = state.search_catalog();
    std::size_t known_texts = 0;
    for (std::uint32_t page = 1; page <= m_session.pages.size(); ++page)
        if (m_session.text(page)) ++known_texts;
    const std::optional<std::string> record =
        m_session.annotation_record ? std::optional(m_session.annotation_record->id.value) : std::nullopt;
    std::uint64_t stamp = mix(m_session.loaded, m_review.version());
    stamp = mix(stamp, std::hash<std::string>{}(record.value_or("")));
    stamp = mix(stamp, std::hash<std::string>{}(m_session.display_name));
    stamp = mix(mix(stamp, m_session.pages.size()), known_texts);
    stamp = mix(stamp, m_search.generation);
    if (m_catalog_stamp == stamp) return;
    m_catalog_stamp = stamp;

    std::vector<std::string> published;
    if (m_session.loaded) {
        actions::CatalogInput input;
        input.doc = actions::document_id(record, m_session.sample);
        input.title = m_session.display.title.empty() ? m_session.display_name : m_session.display.title;
        for (std::uint32_t page = 1; page <= m_session.pages.size(); ++page) {
            input.page_entries.push_back(m_session.pages[page - 1].entry_id);
            const engine::TextLayer* text = m_session.text(page);
            input.page_texts.push_back(text ? text->text : std::string());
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
