/*
 * Maps display slots to pages of parsed sources and serves each slot's picture and text layer from
 * caches keyed by source page, so slots showing the same page share them. A slot is a source index
 * plus a 0-based page; render and text resolve it through slot and find_page, which turn any
 * out-of-range index into no page rather than an error.
 */
#include "engine/raster_document.h"

#include <fmt/format.h>

#include "engine/pdf_profile.h"
#include "engine/pdfium_document.h"
#include "engine/pdfium_render.h"
#include "engine/pdfium_text.h"
#include "engine/render_width.h"

namespace pdf_viewer::engine {

// Slot i starts as source 0, page i; the pages are counted before `opened` is moved into
// m_sources.
RasterDocument::RasterDocument(RasterSource opened) {
    m_slots.reserve(opened.pages.size());
    for (std::uint32_t page = 0; page < opened.pages.size(); ++page)
        m_slots.push_back(SlotTarget{0, page});
    m_sources.push_back(std::move(opened));
}

// Defined here because RasterSource holds a unique_ptr to PdfiumDocument, which the header only
// forward-declares and which must be complete where it is destroyed.
RasterDocument::~RasterDocument() = default;
RasterDocument::RasterDocument(RasterDocument&&) noexcept = default;
RasterDocument& RasterDocument::operator=(RasterDocument&&) noexcept = default;

std::optional<SlotTarget> RasterDocument::slot(std::size_t index) const {
    if (index >= m_slots.size()) return std::nullopt;
    return m_slots[index];
}

const ListedPage* RasterDocument::find_page(SlotTarget target) const {
    if (target.source >= m_sources.size()) return nullptr;
    const auto& pages = m_sources[target.source].pages;
    if (target.page >= pages.size()) return nullptr;
    return &pages[target.page];
}

std::vector<std::optional<ListedPage>> RasterDocument::page_list() const {
    std::vector<std::optional<ListedPage>> list;
    list.reserve(m_slots.size());
    for (const auto& target : m_slots) {
        const ListedPage* page = target ? find_page(*target) : nullptr;
        list.push_back(page ? std::optional(*page) : std::nullopt);
    }
    return list;
}

// Starts at 1, so source 0 never matches, even for an empty hash.
std::optional<std::uint32_t> RasterDocument::find_source(const std::string& content_hash) const {
    for (std::uint32_t i = 1; i < m_sources.size(); ++i)
        if (m_sources[i].content_hash == content_hash) return i;
    return std::nullopt;
}

std::uint32_t RasterDocument::add_source(RasterSource source) {
    m_sources.push_back(std::move(source));
    return static_cast<std::uint32_t>(m_sources.size() - 1);
}

std::optional<RenderedPage> RasterDocument::render(std::size_t index, std::uint32_t requested_width) {
    auto target = slot(index);
    if (!target) return std::nullopt;
    const ListedPage* page = find_page(*target);
    if (page == nullptr || page->unreadable) return std::nullopt;
    const PageSize size = page->size;
    auto width = render_pixel_width(requested_width, size);
    if (!width) return std::nullopt;

    // Keyed by source page, not slot, so a page shown in two slots, or rendered again after a
    // reorder, reuses one picture at the same width.
    PictureKey key{target->source, target->page, *width};
    if (SharedPicture cached = m_pictures.find(key)) return RenderedPage{std::move(cached), *width};

    auto start = ProfileClock::now();
    auto picture = render_page_rgba(*m_sources[target->source].document,
                                    static_cast<int>(target->page), size, *width);
    if (profiling_enabled())
        profile_line(fmt::format("[pdf-profile]   render page {} @ {}px: {:.1f}ms", index + 1,
                                 *width, elapsed_ms(start)));
    // A picture is kept only when its buffer holds exactly 4 bytes per pixel, e.g. 96 × 124 needs
    // 47,616 bytes; otherwise it is not cached and the next request renders again.
    if (!picture || picture->width < 1 || picture->height < 1 ||
        picture->rgba.size() != static_cast<std::size_t>(picture->width) * picture->height * 4)
        return std::nullopt;
    auto shared = std::make_shared<const Picture>(std::move(*picture));
    m_pictures.insert(key, shared);
    return RenderedPage{std::move(shared), *width};
}

SharedTextLayer RasterDocument::text(std::size_t index) {
    auto target = slot(index);
    const ListedPage* page = target ? find_page(*target) : nullptr;
    // This empty layer is not cached; only layers extracted from a readable page go into m_texts.
    if (page == nullptr || page->unreadable) return std::make_shared<const TextLayer>();
    auto key = std::make_pair(target->source, target->page);
    if (auto it = m_texts.find(key); it != m_texts.end()) return it->second;
    auto layer = std::make_shared<const TextLayer>(
        extract_text_layer(*m_sources[target->source].document, static_cast<int>(target->page)));
    m_texts.emplace(key, layer);
    return layer;
}

}  // namespace pdf_viewer::engine
