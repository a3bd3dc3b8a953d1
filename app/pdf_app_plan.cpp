// PdfApp: keeping the shared page plan in step with the open document, and
// asking the worker to compose the pages the plan lists.

#include <algorithm>

#include <fmt/format.h>

#include "app/pdf_app.h"
#include "document/page_plan_sync.h"
#include "engine/pdf_worker.h"
#include "engine/worker_ids.h"

namespace pdf_viewer::app {
namespace {

constexpr std::string_view kPlanWorkerUnavailable = "PDF page-plan worker is unavailable";
constexpr const char* kPlanFailedFormat = "Couldn’t apply shared page plan: {}";

// The plan the opened PDF shows before any composition: its own pages in order.
std::vector<document::PagePlanEntry> identity_plan(std::size_t page_count) {
    std::vector<document::PagePlanEntry> plan;
    plan.reserve(page_count);
    for (std::size_t page = 1; page <= page_count; ++page)
        plan.push_back({.id = fmt::format("source-{}", page), .source_page = page, .imported = std::nullopt});
    return plan;
}

bool awaiting_content(const std::vector<std::uint8_t>& blob_states) {
    return std::find(blob_states.begin(), blob_states.end(), 0) != blob_states.end();
}

}  // namespace

void PdfApp::reset_page_plan() {
    m_session.plan_sync = document::PagePlanSyncState{};
    m_session.composed = PlanComposition{identity_plan(m_session.source_pages.size()), {}, {}};
    m_session.pending_composition.reset();
}

void PdfApp::sync_page_plan(crdt::Document& doc) {
    const std::size_t source_pages =
        m_session.has_raster() ? m_session.source_pages.size() : m_session.display.pages.size();
    const document::PagePlanSyncInput input{source_pages, m_session.renderer_available()};
    const auto outcome = document::sync_page_plan(m_session.plan_sync, doc, input);
    if (outcome.status) set_status_message(*outcome.status);
    if (outcome.plan_changed) request_redraw();
    if (!m_session.renderer_available()) {
        if (!outcome.displayed) return;
        // Without a renderer the document's own pages are shown in plan order;
        // imported pages have nothing to draw them from.
        std::vector<ui::ShownPage> pages;
        const auto& plan = m_session.plan_sync.plan;
        for (const document::DisplayedPage& shown : *outcome.displayed) {
            ui::ShownPage page;
            if (shown.position >= 1 && shown.position <= plan.size()) page.entry_id = plan[shown.position - 1].id;
            const std::size_t source = shown.source_page.value_or(0);
            if (source >= 1 && source <= m_session.display.pages.size()) {
                page.source = ui::PageSource::Blocks;
                page.blocks_page = source - 1;
                page.size = m_session.display.pages[source - 1].size;
            } else {
                page.source = ui::PageSource::AwaitingContent;
            }
            pages.push_back(std::move(page));
        }
        show_pages(std::move(pages));
        return;
    }
    // Blob presence is asked only when the plan changed, or while an imported
    // page still waits for its bytes.
    if (m_session.plan_sync.plan.empty()) return;
    if (outcome.synced || awaiting_content(m_session.composed.blob_states)) request_composition();
}

// Blob availability of each imported entry, in plan order: content that
// arrives later (a collaborator's import) must trigger a new composition.
std::vector<std::uint8_t> PdfApp::blob_states(const std::vector<document::PagePlanEntry>& plan) const {
    std::vector<std::uint8_t> states;
    for (const auto& entry : plan) {
        if (!entry.imported) continue;
        states.push_back(m_blob_contains && m_blob_contains(entry.imported->hash) ? 1 : 0);
    }
    return states;
}

void PdfApp::request_composition() {
    const auto& plan = m_session.plan_sync.plan;
    if (m_session.pending_composition && m_session.pending_composition->plan == plan) return;
    auto states = blob_states(plan);
    if (!m_session.pending_composition && m_session.composed.plan == plan && m_session.composed.blob_states == states)
        return;
    if (!m_worker) return set_status_message(std::string(kPlanWorkerUnavailable));
    auto plan_id = engine::next_request_id();
    if (!plan_id) return set_status_message(std::string(kPlanWorkerUnavailable));
    if (auto sent = m_worker->submit(engine::request::ApplyPagePlan{m_session.raster_doc, *plan_id, plan}); !sent)
        return set_status_message(std::string(kPlanWorkerUnavailable));
    m_session.pending_composition = PlanComposition{plan, std::move(states), *plan_id};
}

// Only the answer to the composition in flight counts: an older plan's
// answer may still arrive after a newer plan was sent.
void PdfApp::handle_plan_applied(const engine::result::PlanApplied& applied) {
    const auto& pending = m_session.pending_composition;
    if (applied.document != m_session.raster_doc || !pending || applied.plan_id != pending->plan_id) return;
    // The reader stays on the page entry they were reading, wherever the new
    // order puts it.
    const std::uint32_t current = m_view.current_page;
    const std::string reading =
        current >= 1 && current <= m_session.pages.size() ? m_session.pages[current - 1].entry_id : std::string();
    m_session.composed = std::move(*m_session.pending_composition);
    m_session.pending_composition.reset();
    std::vector<ui::ShownPage> pages;
    for (std::size_t i = 0; i < applied.pages.size(); ++i) {
        ui::ShownPage page;
        if (i < m_session.composed.plan.size()) page.entry_id = m_session.composed.plan[i].id;
        if (!applied.pages[i]) page.source = ui::PageSource::AwaitingContent;
        else if (applied.pages[i]->unreadable) page.source = ui::PageSource::Unreadable;
        if (applied.pages[i]) page.size = applied.pages[i]->size;
        pages.push_back(std::move(page));
    }
    show_pages(std::move(pages));
    auto same = std::find_if(m_session.pages.begin(), m_session.pages.end(),
                             [&](const ui::ShownPage& p) { return !reading.empty() && p.entry_id == reading; });
    ui::go_to_page(m_view, same != m_session.pages.end() ? std::uint64_t(same - m_session.pages.begin()) + 1
                                                         : std::uint64_t(current));
}

void PdfApp::handle_plan_failed(const engine::result::PlanFailed& failed) {
    const auto& pending = m_session.pending_composition;
    if (failed.document != m_session.raster_doc || !pending || failed.plan_id != pending->plan_id) return;
    m_session.pending_composition.reset();
    set_status_message(fmt::format(kPlanFailedFormat, failed.message));
}

}  // namespace pdf_viewer::app
