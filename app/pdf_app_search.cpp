// PdfApp: the search bar. Typing, the two options and arriving page texts
// run the search over the pages whose text is known; a PDF's missing texts
// are asked of the worker page by page (never waited for), and pages drawn
// from blocks are laid out a few per frame so their text is there too.

#include <algorithm>

#include "app/pdf_app.h"
#include "engine/pdf_worker.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/state.h"
#include "ui/search_bar.h"

namespace pdf_viewer::app {
namespace {

constexpr std::string_view kTextWorkerUnavailable = "PDF text worker is unavailable";
constexpr std::string_view kFindResultGone = "Find result is no longer available";
// The cap on block pages that lay_out_pages_for_search lays out in one frame.
constexpr std::size_t kSearchLayoutsPerFrame = 16;

// Either Ctrl or Super counts as the command modifier.
bool command_held(std::uint32_t modifiers) { return modifiers & (kesa_ui::kModCtrl | kesa_ui::kModSuper); }

bool is_any(std::string_view key, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), key) != names.end();
}

}  // namespace

// Moving the cursor to the end after open_search replaces the select-all it makes, so the next
// typing adds to the query instead of replacing it.
void PdfApp::search_for(std::string_view query) {
    m_search.field.set_text(query);
    open_search();
    m_search.field.set_cursor(m_search.field.text().size());
}

void PdfApp::open_search() {
    // The layout is redone only when the bar actually appears.
    if (!m_view.search_open) {
        m_view.search_open = true;
        ui::relayout(m_view, m_tools.tool);
    }
    m_search.open = true;
    m_search.focused = true;
    m_search.field.select_all();
    // An empty field runs no search on opening.
    if (!m_search.field.text().empty()) run_search();
    request_redraw();
}

void PdfApp::close_search() {
    // Closing an already closed bar does nothing. Otherwise it drops the field drag, any pending
    // go-to and the results.
    if (!m_view.search_open && !m_search.open) return;
    m_view.search_open = false;
    m_search.open = false;
    m_search.focused = false;
    m_search_field_drag = false;
    m_deferred_go_to.reset();
    ui::clear_results(m_search);
    ui::relayout(m_view, m_tools.tool);
    request_redraw();
}

void PdfApp::run_search() {
    // Each new search clears the worker-down flag, so a worker that failed before gets another
    // try.
    m_text_worker_down = false;
    // Page texts are asked for only when the document has raster pages and the query is not empty.
    if (m_session.has_raster() && !m_search.query().empty()) request_search_texts();
    // An unloaded session is searched as having no pages. When the search finds a first hit, the
    // view jumps to that hit's page.
    const auto first = ui::run_search(m_search, m_session.loaded ? m_session.pages.size() : 0,
                                      [this](std::uint32_t page) { return m_session.text(page); });
    if (first) ui::go_to_page(m_view, *first);
    request_redraw();
}

// One request per page whose text is neither there nor asked for, as many
// as the worker's queue takes this frame; the rest go on later frames.
void PdfApp::request_search_texts() {
    // Once the worker is down, no requests are made until run_search clears the flag.
    if (m_text_worker_down) return;
    for (std::size_t index = 0; index < m_session.pages.size(); ++index) {
        const auto page = static_cast<std::uint32_t>(index + 1);
        // Only raster pages whose text is neither done nor already asked for get a request.
        if (m_session.pages[index].source != ui::PageSource::Raster) continue;
        if (m_session.cache.text_done(page) || m_session.cache.text_requested(page)) continue;
        // With no worker at all, the outcome is a failure and is handled like any other failed
        // submit.
        const auto sent =
            m_worker ? m_worker->submit(engine::request::ExtractText{m_session.raster_doc, static_cast<std::uint32_t>(index)})
                     : base::Status(base::fail(std::string(kTextWorkerUnavailable)));
        // A request that went through is marked, so later frames skip this page.
        if (sent) {
            m_session.cache.mark_text_requested(page);
            continue;
        }
        // Busy means the queue is full. The loop stops for this frame and leaves the remaining
        // pages unmarked, so the next call goes on from them. Any other error marks the worker
        // down and reports it once.
        if (sent.error().kind == base::ErrorKind::Busy) return;
        m_text_worker_down = true;
        set_status_message(std::string(kTextWorkerUnavailable));
        return;
    }
}

// Block pages get their layout, and with it their text, a few per frame
// while the bar is open, not only when they come into view.
void PdfApp::lay_out_pages_for_search(kesa_ui::TextRenderer& text) {
    // This runs only while the bar is open and only for documents with no raster pages.
    if (!m_search.open || m_session.has_raster()) return;
    std::vector<std::size_t> missing;
    // Collects, in page order, up to 16 block pages that still lack text. If each layout supplies
    // its text, 40 such pages take three frames: 16, 16 and then 8.
    for (std::size_t index = 0; index < m_session.pages.size() && missing.size() < kSearchLayoutsPerFrame; ++index)
        if (m_session.pages[index].source == ui::PageSource::Blocks &&
            !m_session.cache.text_done(static_cast<std::uint32_t>(index + 1)))
            missing.push_back(index);
    if (!missing.empty()) ensure_block_layouts(text, missing);
}

// Whether the texts of pages 1..page are all known (or cannot come), so the
// hits up to that page are final.
bool PdfApp::search_read_up_to(std::uint64_t page) const {
    // The page is capped at the page count, so asking for page 10 of a 5-page document checks
    // pages 1 to 5.
    const std::size_t last = std::min<std::uint64_t>(page, m_session.pages.size());
    for (std::size_t index = 0; index < last; ++index) {
        const ui::PageSource source = m_session.pages[index].source;
        // Raster pages stop counting as readable once the worker is down, so they no longer hold
        // hits back. Pages of any other source never do.
        const bool readable = source == ui::PageSource::Blocks ||
                              (source == ui::PageSource::Raster && !m_text_worker_down);
        if (readable && !m_session.cache.text_done(static_cast<std::uint32_t>(index + 1))) return false;
    }
    return true;
}

void PdfApp::sync_search(kesa_ui::State& state) {
    // A paste waits until the clipboard has delivered. The field's dirty flag is cleared because
    // run_search is called directly.
    if (m_paste_pending && !state.clipboard().text_pending()) {
        m_paste_pending = false;
        if (auto pasted = state.clipboard().take_text(); pasted && m_search.field.insert_text(*pasted)) {
            (void)m_search.field.take_dirty();
            run_search();
        }
    }
    // The rest needs an open bar and a loaded document.
    if (!m_search.open || !m_session.loaded) return;
    if (m_session.has_raster() && !m_search.query().empty()) request_search_texts();
    // Comparing the generation before and after the refresh asks for a redraw only when the
    // results changed.
    const std::uint64_t generation = m_search.generation;
    if (const auto first = ui::refresh_search(m_search, m_session.pages.size(),
                                              [this](std::uint32_t page) { return m_session.text(page); }))
        ui::go_to_page(m_view, *first);
    if (m_search.generation != generation) request_redraw();
    // A deferred go-to fires as soon as the pages up to its page are read. It is cleared before it
    // resolves.
    if (m_deferred_go_to && search_read_up_to(m_deferred_go_to->page)) {
        const DeferredGoTo go = *m_deferred_go_to;
        m_deferred_go_to.reset();
        resolve_search_result(go.index, go.page);
    }
}

bool PdfApp::search_busy() const {
    // A pending paste or go-to keeps the search busy even while the bar is closed.
    if (m_paste_pending || m_deferred_go_to) return true;
    if (!m_search.open || !m_session.loaded) return false;
    if (ui::search_outdated(m_search, m_session.pages.size(),
                            [this](std::uint32_t page) { return m_session.text(page); }))
        return true;
    // A raster document is no longer busy once its results are current. A block document stays
    // busy while any block page still lacks text.
    if (m_session.has_raster()) return false;
    for (std::size_t index = 0; index < m_session.pages.size(); ++index)
        if (m_session.pages[index].source == ui::PageSource::Blocks &&
            !m_session.cache.text_done(static_cast<std::uint32_t>(index + 1)))
            return true;
    return false;
}

void PdfApp::go_to_search_result(const GoToSearchResult& go) {
    // The request's options and query are set before open_search, so the run it makes for a
    // non-empty query already uses them.
    m_search.whole_word = go.whole_word;
    m_search.match_case = go.case_sensitive;
    m_search.field.set_text(go.query);
    open_search();
    // open_search skips an empty query, so an empty one still gets its run here.
    if (m_search.query().empty()) run_search();
    // A go-to that was still waiting is replaced by this one.
    m_deferred_go_to.reset();
    // The hits up to the asked page are final once those pages are read.
    if (search_read_up_to(go.page)) resolve_search_result(go.index, go.page);
    else m_deferred_go_to = DeferredGoTo{go.index, go.page};
}

void PdfApp::resolve_search_result(std::uint64_t index, std::uint64_t page) {
    // The hit must still exist at that index and still be on the expected page. For example, index
    // 3 asked for page 7 while results[3] is now on page 8 gives the "no longer available" message
    // instead.
    if (index < m_search.results.size() && m_search.results[index].page == page) {
        m_search.current = static_cast<std::size_t>(index);
        ui::go_to_page(m_view, page);
        request_redraw();
        return;
    }
    set_status_message(std::string(kFindResultGone));
}

// Keys while the bar is open. Unfocused, only Escape and command+F (both
// close) are the bar's; focused, the field takes every key it handles.
bool PdfApp::handle_search_key(const kesa_ui::Key& key, kesa_ui::State& state) {
    const bool command = command_held(key.modifiers);
    // Escape and command+F close the bar whether or not the field has focus.
    if (key.key == "Escape" || (command && is_any(key.key, {"f", "F"}))) {
        close_search();
        return true;
    }
    if (!m_search.focused) return false;
    // Pasting is asynchronous: the text is requested here and inserted by sync_search once it
    // arrives.
    if (command && is_any(key.key, {"v", "V"})) {
        state.clipboard().request_text();
        m_paste_pending = true;
        return true;
    }
    // Copy is taken here only with a non-empty selection; otherwise the key goes on to the field.
    if (command && is_any(key.key, {"c", "C"}) && !m_search.field.selected_text().empty()) {
        kesa_ui::text_selection::clipboard_copy(state.clipboard(), m_search.field.selected_text());
        return true;
    }
    const kesa_ui::TextInputOutcome outcome = m_search.field.handle_event(key);
    if (outcome == kesa_ui::TextInputOutcome::Ignored) return false;
    if (outcome == kesa_ui::TextInputOutcome::Submitted) {
        // Enter steps forward and Shift+Enter steps back; the view follows when the step lands on
        // a page.
        if (const auto page = ui::step(m_search, !(key.modifiers & kesa_ui::kModShift))) ui::go_to_page(m_view, *page);
    } else if (outcome == kesa_ui::TextInputOutcome::Cancelled) {
        close_search();
    }
    // Any edit that changed the text runs the search again.
    if (m_search.field.take_dirty()) run_search();
    request_redraw();
    return true;
}

// Input-method commits and pre-edits while the field has focus.
bool PdfApp::handle_search_input(const kesa_ui::Event& event) {
    if (!m_search.open || !m_search.focused) return false;
    // Only input-method commits and pre-edits are handled here; every other event is left for the
    // caller.
    if (!std::holds_alternative<kesa_ui::TextCommit>(event) && !std::holds_alternative<kesa_ui::Preedit>(event))
        return false;
    (void)m_search.field.handle_event(event);
    if (m_search.field.take_dirty()) run_search();
    request_redraw();
    return true;
}

bool PdfApp::on_search_press(const ui::HitId& hit, const kesa_ui::PointerPress& press) {
    request_redraw();
    if (hit.kind == ui::HitKind::SearchOption) {
        // hit.index picks the option: WholeWord toggles whole-word matching, and any other value
        // toggles match case.
        bool& option = static_cast<ui::SearchOption>(hit.index) == ui::SearchOption::WholeWord ? m_search.whole_word
                                                                                                : m_search.match_case;
        option = !option;
        run_search();
        return true;
    }
    if (hit.kind == ui::HitKind::SearchField) {
        // A press in the field focuses it, lets it place the cursor, and starts a drag.
        m_search.focused = true;
        (void)m_search.field.handle_event(press);
        m_search_field_drag = true;
    }
    // Every press on the bar is consumed, including one that hits neither option nor field.
    return true;
}

void PdfApp::add_search_overlays(ui::PageOverlays& overlays, std::uint32_t page) const {
    if (!m_search.open || m_search.results.empty()) return;
    const engine::TextLayer* layer = m_session.text(page);
    const std::vector<ui::TextLine>* lines = m_session.text_lines(page);
    if (!layer || !lines) return;
    const auto& results = m_search.results;
    // lower_bound relies on the results being ordered by page, and finds the first hit on this
    // page.
    auto it = std::lower_bound(results.begin(), results.end(), page,
                               [](const ui::SearchHit& hit, std::uint32_t p) { return hit.page < p; });
    for (; it != results.end() && it->page == page; ++it) {
        // Hits with no length, or that run past the page's known characters, are skipped.
        if (it->length == 0 || it->start + it->length > layer->chars.size()) continue;
        // The range end is inclusive, so a hit at 10 with length 3 covers characters 10 to 12.
        const auto rects = ui::range_rects(*layer, *lines, {it->start, it->start + it->length - 1});
        // The current hit goes to its own overlay, separate from the other matches.
        const bool current = static_cast<std::size_t>(it - results.begin()) == m_search.current;
        auto& into = current ? overlays.current_match : overlays.matches;
        into.insert(into.end(), rects.begin(), rects.end());
    }
}

ui::SearchBarSizes PdfApp::search_bar_sizes() const { return {m_view.text.body, m_view.text.small}; }

void PdfApp::place_search_field(kesa_ui::TextRenderer& text) {
    const kesa_ui::Rect& bar = m_view.regions.search_bar;
    // Nothing is placed while the bar is closed or has no area.
    if (!m_search.open || bar.is_empty()) return;
    ui::place_search_field(m_search, text, ui::layout_search_bar(text, bar, m_search, search_bar_sizes()),
                           search_bar_sizes());
}

}  // namespace pdf_viewer::app
