#pragma once
// The open document as the application holds it: what the worker opened (or
// the built-in sample), the pages shown in plan order, the caches of page
// pictures, texts and block layouts, the open in flight, the review record,
// and the composition of the shared page plan by the worker.
// Thread: UI thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "document/page_plan_entry.h"
#include "document/page_plan_sync.h"
#include "engine/display_document.h"
#include "engine/listed_page.h"
#include "engine/open_result.h"
#include "engine/outline_entry.h"
#include "engine/worker_ids.h"
#include "platform/store/record_id.h"
#include "platform/ui/cached_layer.h"
#include "ui/page_cache.h"
#include "ui/page_content.h"
#include "ui/page_list.h"
#include "ui/text_geometry.h"

namespace pdf_viewer::app {

struct OpenTicket {
    engine::RequestId request_id;
    std::string path;
};

// A composition of the plan by the worker: the plan and the blob states it
// was sent with, and its ticket, which the worker's answer echoes.
struct PlanComposition {
    std::vector<document::PagePlanEntry> plan;
    std::vector<std::uint8_t> blob_states;
    engine::RequestId plan_id;
};

struct DocumentSession {
    bool loaded = false;
    bool sample = false;  // the built-in sample: drawn from blocks, no raster document
    engine::Backend backend = engine::Backend::Native;
    engine::RasterDocId raster_doc;
    std::string display_name;
    std::string path;
    engine::DisplayDocument display;
    std::vector<engine::ListedPage> source_pages;  // the opened file's own pages
    std::vector<engine::OutlineEntry> outline;
    std::vector<ui::ShownPage> pages;            // in display order

    ui::PageCache cache;
    std::map<std::size_t, ui::PageContentLayout> block_layouts;  // by display document page
    // Names this set of block layouts in layer stamps; moves when they are dropped.
    std::uint64_t block_layout_generation = kesa_ui::next_generation();
    std::map<std::uint32_t, std::vector<ui::TextLine>> lines;    // by 1-based page, from its text

    std::optional<OpenTicket> open_ticket;
    std::optional<record::RecordDescriptor> annotation_record;
    bool pending_sync = false;  // the shared document does not hold our record yet

    // The shared page plan and the worker's composition of it.
    document::PagePlanSyncState plan_sync;
    PlanComposition composed;
    std::optional<PlanComposition> pending_composition;

    // A document the PDF worker rendered (not the sample, not the text fallback).
    bool has_raster() const { return loaded && !sample && backend == engine::Backend::Native; }
    // Whether the pages come from the worker's composition of the plan.
    bool renderer_available() const { return has_raster(); }

    // The text layer and lines of a 1-based page, when its text has arrived.
    const engine::TextLayer* text(std::uint32_t page) const { return cache.text(page); }
    const std::vector<ui::TextLine>* text_lines(std::uint32_t page) const;
    void store_text(std::uint32_t page, engine::SharedTextLayer layer);

    // Forgets pictures, texts and layouts (the page order changed).
    void clear_page_caches();
};

}  // namespace pdf_viewer::app
