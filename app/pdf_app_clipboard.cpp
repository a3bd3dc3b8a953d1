// PdfApp: copying to the clipboard. Ctrl+C and the selection toolbar's copy
// put the selected text there; a Shift-drag's release puts the page region
// there as an image cut from the page's picture at twice its width in points.

#include <fmt/format.h>
#include <unicode/utf8.h>

#include "app/pdf_app.h"
#include "engine/pdf_worker.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/state.h"
#include "platform/ui/text_break.h"
#include "ui/region_copy.h"

namespace pdf_viewer::app {
namespace {

constexpr std::string_view kRenderingRegion = "Rendering selected region…";
constexpr std::string_view kClipboardUnavailable = "Selected a region (clipboard unavailable)";

// Counts UTF-8 code points, not bytes, by skipping continuation bytes of the form 10xxxxxx; for
// example "é" is the two bytes 0xC3 0xA9, and only 0xC3 counts, giving 1.
std::size_t count_chars(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

// The bytes of characters [first, last] of a layer's text.
std::string_view char_text(const engine::TextLayer& layer, ui::CharRange range) {
    // Callers must pass indices inside layer.chars; copy_selection clamps range.last before it
    // calls this.
    const engine::TextChar& last = layer.chars[range.last];
    const std::size_t begin = layer.chars[range.first].offset;
    // The end is the last character's byte offset plus the UTF-8 length of its code point, capped
    // at the text's size; a last character at offset 10 holding U+00E9 (two bytes) ends at 12.
    const std::size_t end = std::min<std::size_t>(last.offset + U8_LENGTH(last.code_point), layer.text.size());
    // A range whose start does not come before its end gives an empty view instead of a substr
    // with a wrapped length.
    if (begin >= end) return {};
    return std::string_view(layer.text).substr(begin, end - begin);
}

}  // namespace

bool PdfApp::copy_selection(kesa_ui::Clipboard& clipboard) {
    const auto& selection = m_selection.text;
    // Each early false return leaves the clipboard and the status message untouched.
    if (!selection || selection->is_empty()) return false;
    const engine::TextLayer* layer = m_session.text(selection->page);
    if (!layer || layer->chars.empty()) return false;
    ui::CharRange range = selection->range();
    // The selection's last index is clamped to the layer's final character, so 9 becomes 4 on a
    // five-character layer; if first then lies past last, nothing is copied.
    range.last = std::min(range.last, layer->chars.size() - 1);
    if (range.first > range.last) return false;
    // Surrounding white space is trimmed before copying, and the count below is taken from the
    // trimmed text, so the status matches what the clipboard received.
    const std::string_view text = kesa_ui::text_break::trim_white_space(char_text(*layer, range));
    if (!kesa_ui::text_selection::clipboard_copy(clipboard, text)) return false;
    const std::size_t n = count_chars(text);
    set_status_message(fmt::format("Copied {} character{}", n, n == 1 ? "" : "s"));
    return true;
}

void PdfApp::finish_region(kesa_ui::State& state) {
    // The drag is copied out before it is reset, and any region copy still waiting is dropped, so
    // the newest selection replaces it; m_selection.region must hold a value here.
    const ui::RegionDrag region = *m_selection.region;
    m_selection.region.reset();
    m_pending_region.reset();
    copy_region(region, state);
    request_redraw();
}

void PdfApp::copy_region(const ui::RegionDrag& region, kesa_ui::State& state) {
    // The two drag corners are sorted into min and max, so dragging in any direction gives the
    // same rectangle.
    const kesa_ui::Rect r{std::min(region.start.x, region.current.x), std::min(region.start.y, region.current.y),
                          std::max(region.start.x, region.current.x), std::max(region.start.y, region.current.y)};
    // A region smaller than kMinRegionSize on either side is dropped with no status message.
    if (r.width() < ui::kMinRegionSize || r.height() < ui::kMinRegionSize) return;
    const std::size_t index = region.page - 1;
    // The page's own size is used when the index is inside the session's pages; otherwise the size
    // comes from the view's layout.
    const engine::PageSize size = index < m_session.pages.size()
                                      ? m_session.pages[index].size
                                      : engine::PageSize{ui::page_size(m_view, index).width,
                                                         ui::page_size(m_view, index).height};
    const ui::BitmapKey key{static_cast<std::uint32_t>(index), ui::region_bitmap_width(size)};
    // A cached picture is cut and copied at once. If region_pixels yields nothing, no status is
    // set.
    if (const ui::PageBitmap* bitmap = m_session.cache.use(key, m_frame)) {
        const auto pixels = ui::region_pixels(r, size, bitmap->image.width(), bitmap->image.height());
        if (!pixels) return;
        const auto rgba = bitmap->image.rgba_region(pixels->x0, pixels->y0, pixels->x1, pixels->y1);
        if (kesa_ui::text_selection::clipboard_copy_image(state.clipboard(), pixels->width(), pixels->height(), rgba))
            set_status_message(fmt::format("Copied a {}×{} image region", pixels->width(), pixels->height()));
        else
            set_status_message(std::string(kClipboardUnavailable));
        return;
    }
    // Asked for like a visible page's picture; the copy finishes when it arrives.
    const bool raster = m_session.has_raster() && index < m_session.pages.size() &&
                        m_session.pages[index].source == ui::PageSource::Raster;
    // A render is requested only for raster pages that are neither in flight nor marked failed. If
    // submit fails, the in-flight mark is cleared again, so the check below stores no pending
    // copy.
    if (raster && !m_session.cache.in_flight(key) && !m_session.cache.failed(key) && m_worker) {
        m_session.cache.mark_in_flight(key);
        if (!m_worker->submit(engine::request::RenderPage{m_session.raster_doc, key.page, key.bucket}))
            m_session.cache.clear_in_flight(key);
    }
    if (m_session.cache.in_flight(key)) m_pending_region = PendingRegionCopy{region, key};
    set_status_message(std::string(kRenderingRegion));
}

// A region copy waiting for its picture finishes when the picture arrives;
// it is dropped when the render fails, and a new selection replaces it.
void PdfApp::finish_pending_region_copy(kesa_ui::State& state) {
    // The key cached means the picture arrived, and copy_region is run again so it finds it. The
    // pending copy is reset first because copy_region may store a new one.
    if (!m_pending_region) return;
    const ui::BitmapKey key = m_pending_region->key;
    if (m_session.cache.contains(key)) {
        const ui::RegionDrag region = m_pending_region->region;
        m_pending_region.reset();
        copy_region(region, state);
        request_redraw();
    } else if (!m_session.cache.in_flight(key)) {
        m_pending_region.reset();
    }
}

}  // namespace pdf_viewer::app
