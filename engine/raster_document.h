#pragma once
// The worker's side of an opened document: its parsed sources (source 0 is
// the opened file, imported files follow), the displayed page order as slots,
// and the picture and text caches. Thread: worker only; the UI refers to it
// by its raster document id.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/listed_page.h"
#include "engine/page_geometry.h"
#include "engine/picture_cache.h"
#include "engine/strong_id.h"
#include "engine/text_layer.h"

namespace pdf_viewer::engine {

class PdfiumDocument;

struct RasterSource {
    std::unique_ptr<PdfiumDocument> document;
    std::vector<ListedPage> pages;     // displayed size of each page, and whether it is readable
    std::string content_hash;          // blob hash of an imported source; empty for source 0
};

struct SlotTarget {
    std::uint32_t source = 0;
    std::uint32_t page = 0;  // 0-based within the source

    bool operator==(const SlotTarget&) const = default;
};

struct RenderedPage {
    SharedPicture picture;
    std::uint32_t width = 0;  // pixels, after the width rules
};

class RasterDocument {
public:
    // A document showing every page of `opened` in file order.
    explicit RasterDocument(RasterSource opened);
    ~RasterDocument();
    RasterDocument(RasterDocument&&) noexcept;
    RasterDocument& operator=(RasterDocument&&) noexcept;

    std::size_t slot_count() const { return m_slots.size(); }
    std::optional<SlotTarget> slot(std::size_t index) const;
    const std::vector<std::optional<SlotTarget>>& slots() const { return m_slots; }
    void set_slots(std::vector<std::optional<SlotTarget>> slots) { m_slots = std::move(slots); }
    // The ticket of the page plan the slots were last set from; none (0)
    // while they show the opened file's own order.
    RequestId plan() const { return m_plan; }
    void set_plan(RequestId plan) { m_plan = plan; }

    // Each slot's page in order; nullopt for an absent slot.
    std::vector<std::optional<ListedPage>> page_list() const;

    const std::vector<RasterSource>& sources() const { return m_sources; }
    // Index of the loaded source with `content_hash`, if any.
    std::optional<std::uint32_t> find_source(const std::string& content_hash) const;
    std::uint32_t add_source(RasterSource source);

    // The page of slot `index` at the width the request normalises to, from
    // the cache when possible. nullopt for an absent slot, an unreadable page,
    // a page that cannot be rendered or a failed render.
    std::optional<RenderedPage> render(std::size_t index, std::uint32_t requested_width);

    // The text layer of slot `index`, cached per source page; the empty layer
    // for an absent slot or an unreadable page.
    SharedTextLayer text(std::size_t index);

private:
    const ListedPage* find_page(SlotTarget target) const;

    std::vector<RasterSource> m_sources;
    std::vector<std::optional<SlotTarget>> m_slots;
    RequestId m_plan;
    PictureCache m_pictures;
    std::map<std::pair<std::uint32_t, std::uint32_t>, SharedTextLayer> m_texts;
};

}  // namespace pdf_viewer::engine
