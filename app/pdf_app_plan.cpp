// PdfApp: keeping the shared page plan in step with the open document, and
// asking the worker to compose the pages the plan lists.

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

}  // namespace

void PdfApp::reset_page_plan(std::size_t page_count, bool renderer_available) {
    m_plan_sync = document::PagePlanSyncState{};
    m_source_page_count = page_count;
    m_renderer_available = renderer_available;
    m_composed = PlanComposition{identity_plan(page_count), {}, {}};
    m_pending_composition.reset();
}

void PdfApp::sync_page_plan(crdt::Document& doc) {
    if (!m_document_loaded) return;
    const document::PagePlanSyncInput input{m_source_page_count, m_renderer_available};
    const auto outcome = document::sync_page_plan(m_plan_sync, doc, input);
    if (outcome.status) set_status_message(*outcome.status);
    if (outcome.displayed) m_page_count = outcome.displayed->size();
    if (outcome.plan_changed) {
        m_document_changed = true;
        request_redraw();
    }
    if (m_renderer_available && !m_plan_sync.plan.empty()) request_composition();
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
    const auto& plan = m_plan_sync.plan;
    if (m_pending_composition && m_pending_composition->plan == plan) return;
    auto states = blob_states(plan);
    if (!m_pending_composition && m_composed.plan == plan && m_composed.blob_states == states) return;
    if (!m_worker) return set_status_message(std::string(kPlanWorkerUnavailable));
    auto plan_id = engine::next_request_id();
    if (!plan_id) return set_status_message(std::string(kPlanWorkerUnavailable));
    if (auto sent = m_worker->submit(engine::request::ApplyPagePlan{m_raster_doc, *plan_id, plan}); !sent)
        return set_status_message(std::string(kPlanWorkerUnavailable));
    m_pending_composition = PlanComposition{plan, std::move(states), *plan_id};
}

// Only the answer to the composition in flight counts: an older plan's
// answer may still arrive after a newer plan was sent.
void PdfApp::handle_plan_applied(const engine::result::PlanApplied& applied) {
    if (!m_pending_composition || applied.plan_id != m_pending_composition->plan_id) return;
    m_composed = std::move(*m_pending_composition);
    m_pending_composition.reset();
    m_page_count = applied.pages.size();
    request_redraw();
}

void PdfApp::handle_plan_failed(const engine::result::PlanFailed& failed) {
    if (!m_pending_composition || failed.plan_id != m_pending_composition->plan_id) return;
    m_pending_composition.reset();
    set_status_message(fmt::format(kPlanFailedFormat, failed.message));
}

}  // namespace pdf_viewer::app
