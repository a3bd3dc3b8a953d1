#pragma once
// The per-update step that keeps the shared page plan consistent and turns it
// into the sequence of pages the viewer shows. Runs on every update while a
// document is open, so an update in which neither the document (its heads)
// nor the inputs changed costs one heads comparison.
// Thread: the UI thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/page_plan_entry.h"
#include "platform/crdt/document.h"

namespace pdf_viewer::document {

inline constexpr std::string_view kImportedNeedRendererMessage =
    "Imported pages are unavailable until a PDF renderer is available";
inline constexpr std::string_view kMissingSourcePagesMessage =
    "Shared page plan needs source pages unavailable on this device";

struct PagePlanSyncInput {
    std::uint64_t source_page_count = 0;  // pages of the opened PDF
    bool renderer_available = false;      // a PDF renderer holds the opened document
    bool operator==(const PagePlanSyncInput&) const = default;
};

// One page to show: its 1-based plan position and, when the opened PDF's own
// pages are shown directly (no renderer, no imported pages), the 1-based
// source page whose local record supplies the content.
struct DisplayedPage {
    std::uint32_t position = 1;
    std::optional<std::uint64_t> source_page;
    bool operator==(const DisplayedPage&) const = default;
};

// What the caller applies after a sync. Fields are empty when there is
// nothing to apply (always so when nothing changed since the last sync).
struct PagePlanSyncOutcome {
    // The page sequence to show; absent: keep the current one.
    std::optional<std::vector<DisplayedPage>> displayed;
    std::optional<std::string> status;  // status message to show
    // The plan's ids or sources differ from those last shown: raise the
    // page-list-changed flag. With a renderer, the caller also decides here
    // whether to request a composition of `PagePlanSyncState::plan`.
    bool plan_changed = false;
    bool synced = false;  // false when the fast path found nothing new
};

// Owned by the application; carries what the last sync saw.
struct PagePlanSyncState {
    std::vector<PagePlanEntry> plan;   // the plan as last read
    std::vector<PagePlanEntry> shown;  // the plan last shown (ids and sources)
    std::vector<crdt::ChangeHash> heads;  // document heads after the last sync
    std::optional<PagePlanSyncInput> input;
};

// Seeds and back-fills the plan (which may write the document), reads it and
// works out what to show. The caller clamps the current page to
// 1..max(plan size, 1) and, with a renderer, sends the composition request.
PagePlanSyncOutcome sync_page_plan(PagePlanSyncState& state, crdt::Document& doc,
                                   const PagePlanSyncInput& input);

}  // namespace pdf_viewer::document
