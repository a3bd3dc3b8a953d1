/*
 * Runs the per-update plan sync. A fast path returns when neither the inputs nor the document
 * heads have moved. Otherwise the plan is seeded, back-filled, read again into state.plan and
 * turned into displayed pages.
 */
#include "document/page_plan_sync.h"

#include <algorithm>

#include "document/page_plan.h"

namespace pdf_viewer::document {
namespace {

std::vector<DisplayedPage> positions(std::size_t count) {
    std::vector<DisplayedPage> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i].position = static_cast<std::uint32_t>(i + 1);
    return out;
}

}  // namespace

PagePlanSyncOutcome sync_page_plan(PagePlanSyncState& state, crdt::Document& doc,
                                   const PagePlanSyncInput& input) {
    PagePlanSyncOutcome outcome;
    if (state.input == input && doc.get_heads() == state.heads) return outcome;
    outcome.synced = true;

    seed_page_plan(doc, std::max<std::uint64_t>(input.source_page_count, 1));
    backfill_page_ids(doc);
    state.input = input;
    state.heads = doc.get_heads();  // after our own writes, so the next update is quiet
    state.plan = read_page_plan(doc);
    const auto& plan = state.plan;
    // An empty plan sets synced but leaves displayed and status absent.
    if (plan.empty()) return outcome;

    // This is compared before state.shown is updated. An unchanged plan still yields displayed
    // pages, but with plan_changed false.
    const bool changed = plan != state.shown;
    const bool has_imported =
        std::any_of(plan.begin(), plan.end(), [](const PagePlanEntry& e) { return e.imported.has_value(); });

    if (!input.renderer_available && has_imported) {
        outcome.displayed = positions(plan.size());
        outcome.status = std::string(kImportedNeedRendererMessage);
    } else if (!input.renderer_available) {
        std::vector<DisplayedPage> pages;
        pages.reserve(plan.size());
        for (std::size_t i = 0; i < plan.size(); ++i) {
            // Example: a plan with sources 1 and 3 and two local pages stops here. The same heads
            // and input then take the fast path, so the retry comes only when the page count or
            // the document changes.
            if (plan[i].source_page > input.source_page_count) {
                // Keep the current pages and the remembered plan: a later
                // update with more pages available retries.
                outcome.status = std::string(kMissingSourcePagesMessage);
                return outcome;
            }
            pages.push_back(DisplayedPage{static_cast<std::uint32_t>(i + 1), plan[i].source_page});
        }
        outcome.displayed = std::move(pages);
    } else {
        outcome.displayed = positions(plan.size());
    }

    state.shown = plan;
    outcome.plan_changed = changed;
    return outcome;
}

}  // namespace pdf_viewer::document
