// PdfApp: the accessibility tree of what the window shows, and the semantic
// actions assistive clients address to its nodes. Every action takes the
// path its on-screen control takes (the toolbar's presses, the sidebar's
// targets, the view operations, the context menus' choices), so the two
// can never disagree.

#include <algorithm>

#include "app/pdf_app.h"
#include "platform/base/text.h"
#include "platform/ui/access_node.h"
#include "ui/access_tree.h"

namespace pdf_viewer::app {

using kesa_ui::AccessAction;
using kesa_ui::State;

namespace {

// What a press on a sidebar control of `kind` hands to the sidebar's routing.
ui::SidebarTarget sidebar_press(ui::SidebarTargetKind kind, std::uint64_t number = 0, std::string id = {}) {
    // The number defaults to 0 and the id to empty, so a press that names only a kind (such as
    // ChooseSign) still fills the target; the last member is always value-initialized.
    return {kind, number, std::move(id), {}};
}

}  // namespace

// Builds the tree's parts and routes actions on behalf of the two PdfApp entry points. Each helper
// is static, takes the app explicitly and reads or changes its members directly.
struct AccessRouting {
    static std::vector<ui::AccessThumb> thumbs(const PdfApp& app);
    static std::optional<ui::AccessSidebar> sidebar(const PdfApp& app);
    static ui::AccessSearch search(const PdfApp& app);
    static std::optional<ui::AccessPassword> password(const PdfApp& app);
    static bool menu_item(PdfApp& app, std::string_view id, AccessAction action, State& state);
    static bool text_field(PdfApp& app, std::string_view id, AccessAction action,
                           const std::optional<std::string>& value);
    static bool signer_field(PdfApp& app, AccessAction action, const std::string& value);
    static bool search_field(PdfApp& app, AccessAction action, const std::string& value);
    static bool password_field(PdfApp& app, AccessAction action, const std::string& value);
    static bool search_match(PdfApp& app, std::uint64_t number);
    static bool search_option(PdfApp& app, ui::SearchOption option);
    static bool instance(PdfApp& app, std::string_view id, State& state);
    static bool comment(PdfApp& app, const ui::AccessItemAction& item, State& state);
    static bool signature(PdfApp& app, const ui::AccessItemAction& item, State& state);
    static bool control(PdfApp& app, std::string_view id, State& state);
};

// Takes a snapshot of the window's current state (regions, last recorded hit rects, session,
// tools, sidebar) and hands it to build_access_tree. Nothing here changes the app.
kesa_ui::AccessNode PdfApp::accessibility() const {
    const ui::ToolbarView bar = toolbar_view();
    // The previous- and next-page rects fall back to an empty Rect when the recorded hits hold no
    // such control.
    ui::AccessInput in{
        .window = m_view.regions.window,
        .toolbar = &m_view.toolbar,
        .tool = m_tools.tool,
        .color = m_tools.color,
        .rail_visible = bar.rail_visible,
        .sidebar_visible = bar.sidebar_visible,
        .previous_page = m_record.hits.rect_of(ui::HitKind::BubblePrevious).value_or(kesa_ui::Rect{}),
        .next_page = m_record.hits.rect_of(ui::HitKind::BubbleNext).value_or(kesa_ui::Rect{}),
        .document = m_view.regions.document,
        .loaded = m_session.loaded,
        .opening = is_opening(),
        .load_error = m_status.load_error,
        .open_button = open_button_rect(),
        .current_page = m_view.current_page,
        .page_count = m_view.page_count,
        .zoom = m_view.viewport.zoom(),
        .signer = m_sidebar.signer,
        .pad_mode = m_sidebar.pad.mode,
        .sidebar = AccessRouting::sidebar(*this)};
    // The rail and its thumbnails are only described while the rail region has area. Otherwise
    // `in.rail` and `in.thumbs` keep their defaults.
    if (!m_view.regions.rail.is_empty()) {
        in.rail = m_view.regions.rail;
        in.thumbs = AccessRouting::thumbs(*this);
    }
    if (m_search.open) in.search = AccessRouting::search(*this);
    // Always consulted: the helper itself returns nullopt when no field should show.
    in.password = AccessRouting::password(*this);
    // Both menus can be listed at once; the mark menu is pushed first, the rail's page menu
    // second.
    if (m_menu.is_open()) in.menus.push_back(m_menu.accessibility());
    if (m_rail.menu_open()) in.menus.push_back(m_rail.menu().accessibility());
    return ui::build_access_tree(in);
}

// Tested in this order: the open context menu's items; the text fields'
// values; identifiers with an instance part; the controls' own identifiers.
// Setting a value and taking the focus are for text fields only.
bool PdfApp::perform_semantic_action(std::string_view id, AccessAction action,
                                     const std::optional<std::string>& value, State& state) {
    // The prefix test comes before the action test. A SetValue or Focus aimed at a menu item
    // therefore goes to the menu routing, never to the text fields.
    if (id.starts_with("context-menu:item:")) return AccessRouting::menu_item(*this, id, action, state);
    // SetValue and Focus never reach the instance or control routing, even for ids those would
    // accept.
    if (action == AccessAction::SetValue || action == AccessAction::Focus)
        return AccessRouting::text_field(*this, id, action, value);
    // Short-circuit: control is only tried when instance declines. A redraw is only requested when
    // one of them handled the action; the text-field path requests its own.
    const bool handled =
        AccessRouting::instance(*this, id, state) || AccessRouting::control(*this, id, state);
    if (handled) request_redraw();
    return handled;
}

// Only the rail's visible thumbnails are described, in the order the rail returns them.
std::vector<ui::AccessThumb> AccessRouting::thumbs(const PdfApp& app) {
    std::vector<ui::AccessThumb> out;
    for (const kesa_ui::RailThumb& thumb : app.m_rail.visible_thumbs()) {
        // Thumb indices are zero-based and page numbers one-based: index 0 becomes page 1.
        const auto page = static_cast<std::uint32_t>(thumb.index + 1);
        // A thumb beyond the session's page list gets an empty entry id instead of an out-of-range
        // read.
        const std::string entry = thumb.index < app.m_session.pages.size()
                                      ? app.m_session.pages[thumb.index].entry_id
                                      : std::string();
        // A page counts as marked when it carries at least one annotation or at least one
        // signature.
        const bool marked =
            !app.m_review.annotations_on(page).empty() || !app.m_review.signatures_on(page).empty();
        out.push_back({entry, page, thumb.rect, marked});
    }
    return out;
}

std::optional<ui::AccessSidebar> AccessRouting::sidebar(const PdfApp& app) {
    // With an empty sidebar region the tree gets no sidebar node at all.
    if (app.m_view.regions.sidebar.is_empty()) return std::nullopt;
    const document::Projections& items = app.m_review.items();
    // The selection pointers point into the app's own optionals, so they only hold while those
    // optionals are not reset or reassigned.
    return ui::AccessSidebar{
        .rect = app.m_view.regions.sidebar,
        .tab = app.m_sidebar.tab,
        .targets = app.m_record.sidebar_targets,
        .outline = app.m_session.outline,
        .comments = items.comments,
        .signatures = items.signatures,
        .selected_annotation = app.m_tools.selected_annotation ? &*app.m_tools.selected_annotation : nullptr,
        .selected_signature = app.m_tools.selected_signature ? &*app.m_tools.selected_signature : nullptr};
}

// The mark menu first, then the rail's page menu; the chosen item acts as a
// click on it would.
bool AccessRouting::menu_item(PdfApp& app, std::string_view id, AccessAction action, State& state) {
    // While the mark menu is open it alone is asked, even if it does not know the id. Any outcome
    // other than Chosen is reported as unhandled.
    if (app.m_menu.is_open()) {
        const kesa_ui::ContextMenuOutcome outcome = app.m_menu.perform_semantic_action(id, action);
        if (outcome.kind != kesa_ui::ContextMenuOutcome::Kind::Chosen) return false;
        return app.handle_menu_outcome(outcome, state);
    }
    // The rail's menu must be open and must accept the id before its outcomes are applied.
    if (!app.m_rail.menu_open() || !app.m_rail.perform_menu_action(id, action)) return false;
    app.handle_rail_outcomes(state);
    return true;
}

ui::AccessSearch AccessRouting::search(const PdfApp& app) {
    const ui::SearchState& state = app.m_search;
    const ui::HitList& hits = app.m_record.hits;
    // `current` is copied as the search state holds it; the field's rect comes from the last
    // recorded hits, or is empty if none is recorded.
    ui::AccessSearch out{.query = state.field.text(),
                         .whole_word = state.whole_word,
                         .match_case = state.match_case,
                         .current = state.current,
                         .bar = app.m_view.regions.search_bar,
                         .field = hits.rect_of(ui::HitKind::SearchField).value_or(kesa_ui::Rect{})};
    // One entry per result, in result order, so hit_pages[i] is the page of match i+1.
    for (const ui::SearchHit& hit : state.results) out.hit_pages.push_back(hit.page);
    // Each toggle's rect is looked up under the SearchOption kind, using the option's numeric
    // value as the hit's index.
    out.whole_word_toggle = hits.rect_of(ui::HitKind::SearchOption, static_cast<std::uint32_t>(ui::SearchOption::WholeWord))
                                .value_or(kesa_ui::Rect{});
    out.match_case_toggle = hits.rect_of(ui::HitKind::SearchOption, static_cast<std::uint32_t>(ui::SearchOption::MatchCase))
                                .value_or(kesa_ui::Rect{});
    return out;
}

// The field shows while a protected file waits for its password and no open
// is under way: on the error screen, or in the prompt over the document.
std::optional<ui::AccessPassword> AccessRouting::password(const PdfApp& app) {
    const PasswordPrompt& prompt = app.m_files.password;
    // The same condition password_field checks, so an action can only reach the field while the
    // tree shows it.
    if (!prompt.active() || app.m_session.open_ticket) return std::nullopt;
    const std::string& text = prompt.field.text();
    // Counts UTF-8 characters by skipping continuation bytes (top bits 10). For "é", stored as C3
    // A9: C3 & C0 = C0 counts, while A9 & C0 = 80 does not, giving length 1.
    const auto starts_character = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    const auto length = static_cast<std::size_t>(std::count_if(text.begin(), text.end(), starts_character));
    // Only the length is exposed, never the typed text.
    return ui::AccessPassword{.length = length, .wrong = prompt.wrong, .field = prompt.field.box()};
}

// Text fields take a value or the focus. A focus action carries no value.
bool AccessRouting::text_field(PdfApp& app, std::string_view id, AccessAction action,
                               const std::optional<std::string>& value) {
    // A SetValue without a value is refused; a Focus goes on with empty text.
    if (action == AccessAction::SetValue && !value) return false;
    // The conditional yields a temporary string (a copy of *value, or empty), and the reference
    // extends its lifetime to the end of the function.
    const std::string& text = value ? *value : std::string();
    bool handled = false;
    // An id matching none of the three fields returns false and requests no redraw.
    if (id == "pdf.signer")
        handled = signer_field(app, action, text);
    else if (id == "pdf.search.input")
        handled = search_field(app, action, text);
    else if (id == ui::kPasswordAccessId)
        handled = password_field(app, action, text);
    if (handled) app.request_redraw();
    return handled;
}

bool AccessRouting::signer_field(PdfApp& app, AccessAction action, const std::string& value) {
    // Switches the sidebar to the Signatures tab and shows it if hidden. It then opens the
    // signer-name editor seeded with the current signer, as focusing that field on screen would.
    if (action == AccessAction::Focus) {
        ui::switch_tab(app.m_sidebar, ui::SidebarTab::Signatures);
        if (!app.m_view.sidebar_visible) ui::toggle_sidebar(app.m_view, app.m_tools.tool);
        ui::open_editor(app.m_sidebar, ui::EditorPurpose::SignerName, {}, app.m_sidebar.signer);
        return true;
    }
    // The same rule as the name's editor: a blank name signs as the author.
    if (app.m_sidebar.editor && app.m_sidebar.editor->purpose == ui::EditorPurpose::SignerName)
        ui::cancel_editor(app.m_sidebar);
    // For example, a value of "   " stores the author's name, while "Ann" is stored as is.
    app.m_sidebar.signer = base::is_blank(value) ? app.m_sidebar.author : value;
    return true;
}

// A new query replaces the field's text with the cursor at its end and runs
// the search, opening the bar first when it is closed.
bool AccessRouting::search_field(PdfApp& app, AccessAction action, const std::string& value) {
    if (action == AccessAction::Focus) {
        // When the bar is already open only its focus flag is set; otherwise open_search does the
        // opening.
        if (app.m_search.open)
            app.m_search.focused = true;
        else
            app.open_search();
        return true;
    }
    // A SetValue on a closed bar opens it before the text is replaced.
    if (!app.m_search.open) app.open_search();
    app.m_search.field.set_text(value);
    // The cursor is a byte offset: for "abc" it lands at 3.
    app.m_search.field.set_cursor(app.m_search.field.text().size());
    app.run_search();
    return true;
}

// Only while the field shows; the old text is wiped, not just replaced.
bool AccessRouting::password_field(PdfApp& app, AccessAction action, const std::string& value) {
    PasswordPrompt& prompt = app.m_files.password;
    // Refused while no prompt is active or while an open is under way, matching when the tree
    // exposes the field.
    if (!prompt.active() || app.m_session.open_ticket) return false;
    if (action == AccessAction::SetValue) {
        // The field is wiped before the new text is set.
        prompt.field.wipe();
        prompt.field.set_text(value);
    }
    // Both SetValue and Focus leave the field focused.
    prompt.field.set_focused(true);
    return true;
}

// Matches are numbered from 1, as in the counter.
bool AccessRouting::search_match(PdfApp& app, std::uint64_t number) {
    const auto& results = app.m_search.results;
    // With 3 results, numbers 1 to 3 are accepted and 0 or 4 refused; number 2 sets `current` to
    // 1. A closed bar refuses every number.
    if (!app.m_search.open || number < 1 || number > results.size()) return false;
    app.m_search.current = static_cast<std::size_t>(number - 1);
    // Moves the view to the page of the chosen result.
    ui::go_to_page(app.m_view, results[app.m_search.current].page);
    return true;
}

// As a click on the bar's toggle: flip the option and search again.
bool AccessRouting::search_option(PdfApp& app, ui::SearchOption option) {
    if (!app.m_search.open) return false;
    // Binds to the flag to flip; any option other than WholeWord flips match_case.
    bool& on = option == ui::SearchOption::WholeWord ? app.m_search.whole_word : app.m_search.match_case;
    on = !on;
    app.run_search();
    return true;
}

bool AccessRouting::instance(PdfApp& app, std::string_view id, State& state) {
    using Kind = ui::SidebarTargetKind;
    // The id families are tried in this order and the first family that claims the id decides; a
    // claimed but unresolved id returns false without trying the rest.
    if (id.starts_with(ui::kPageIdPrefix)) {
        const auto& pages = app.m_session.pages;
        // Page ids are matched by rebuilding each page's id from its entry id and one-based
        // number, then comparing. The cost is linear in the page count.
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const auto page = static_cast<std::uint32_t>(i + 1);
            if (ui::page_access_id(pages[i].entry_id, page) != id) continue;
            ui::go_to_page(app.m_view, page);
            return true;
        }
        return false;
    }
    if (id.starts_with(ui::kMatchIdPrefix)) {
        // An id with the match prefix but no readable number is refused.
        const auto number = ui::access_id_number(id, ui::kMatchIdPrefix);
        return number && search_match(app, *number);
    }
    if (const auto index = ui::access_id_number(id, ui::kOutlineIdPrefix)) {
        // Outline ids carry a zero-based index; an index at or past the outline's size is refused.
        if (*index >= app.m_session.outline.size()) return false;
        ui::go_to_page(app.m_view, app.m_session.outline[*index].page);
        return true;
    }
    if (const auto tool = ui::access_id_tool(id)) {
        app.select_tool(*tool);
        return true;
    }
    // A swatch goes through the toolbar's press, using the color's numeric value as the hit index,
    // so its result is whatever that press returns.
    if (const auto color = ui::access_id_swatch(id))
        return app.on_toolbar_press({ui::HitKind::Swatch, static_cast<std::uint32_t>(*color)}, state);
    if (const auto tab = ui::access_id_tab(id)) {
        // Tabs and pad modes go through the sidebar's routing, with the enum's numeric value as
        // the target's number.
        app.apply_sidebar_target(sidebar_press(Kind::Tab, static_cast<std::uint64_t>(*tab)), state);
        return true;
    }
    if (const auto mode = ui::access_id_signature_mode(id)) {
        app.apply_sidebar_target(sidebar_press(Kind::PadMode, static_cast<std::uint64_t>(*mode)), state);
        return true;
    }
    // Comment and signature ids carry an item id plus a verb, and each is handled against the
    // current review items.
    if (const auto item = ui::access_id_item_action(id, ui::kCommentIdPrefix))
        return comment(app, *item, state);
    if (const auto item = ui::access_id_item_action(id, ui::kSignatureIdPrefix))
        return signature(app, *item, state);
    return false;
}

// Editing and replying bring the thread into view first: the control may
// not be on screen when a screen reader asks for it.
bool AccessRouting::comment(PdfApp& app, const ui::AccessItemAction& item, State& state) {
    using Kind = ui::SidebarTargetKind;
    const auto& comments = app.m_review.items().comments;
    const auto it =
        std::find_if(comments.begin(), comments.end(), [&](const auto& c) { return c.id == item.item; });
    // An id that names no current comment is refused, and so is an unknown verb.
    if (it == comments.end()) return false;
    const document::Comment& comment = *it;
    if (item.verb == "open") {
        app.apply_sidebar_target(sidebar_press(Kind::Thread, 0, comment.id), state);
    } else if (item.verb == "edit") {
        // The editor is seeded with the comment's current body.
        app.open_thread_editor(comment.id, comment.body);
    } else if (item.verb == "reply") {
        // The id is copied into a local, so the two calls that follow do not depend on `comment`
        // still referring to a live element after reveal_in_sidebar runs.
        const std::string target = comment.id;
        app.reveal_in_sidebar(ui::SidebarTab::Comments, target);
        app.apply_sidebar_target(sidebar_press(Kind::Reply, 0, target), state);
    } else if (item.verb == "resolve") {
        app.apply_sidebar_target(sidebar_press(Kind::ToggleResolved, 0, comment.id), state);
    } else if (item.verb == "delete") {
        app.apply_sidebar_target(sidebar_press(Kind::DeleteComment, 0, comment.id), state);
    } else {
        return false;
    }
    return true;
}

bool AccessRouting::signature(PdfApp& app, const ui::AccessItemAction& item, State& state) {
    const auto& signatures = app.m_review.items().signatures;
    const auto it =
        std::find_if(signatures.begin(), signatures.end(), [&](const auto& s) { return s.id == item.item; });
    // An unknown signature id is refused, as is any verb other than open and delete.
    if (it == signatures.end()) return false;
    if (item.verb == "open")
        app.select_placed_signature(static_cast<std::size_t>(it - signatures.begin()));
    else if (item.verb == "delete")
        app.delete_placed_signature(it->id, state);
    else
        return false;
    return true;
}

bool AccessRouting::control(PdfApp& app, std::string_view id, State& state) {
    // Toolbar ids return exactly what the matching press returns.
    if (id == "pdf.open") return app.on_toolbar_press({ui::HitKind::Open}, state);
    if (id == "pdf.save") return app.on_toolbar_press({ui::HitKind::Save}, state);
    if (id == "pdf.toggle-rail") return app.on_toolbar_press({ui::HitKind::Thumbnails}, state);
    if (id == "pdf.search.open") return app.on_toolbar_press({ui::HitKind::Find}, state);
    if (id == "pdf.fit") return app.on_toolbar_press({ui::HitKind::Fit}, state);
    if (id == "pdf.search.whole-word") return search_option(app, ui::SearchOption::WholeWord);
    if (id == "pdf.search.case-sensitive") return search_option(app, ui::SearchOption::MatchCase);
    if (id == "pdf.signature.use") {
        app.apply_sidebar_target(sidebar_press(ui::SidebarTargetKind::ChooseSign), state);
        return true;
    }
    // Ids for view operations are collected into one operation; any other id leaves it empty and
    // is refused.
    std::optional<PdfOperation> operation;
    if (id == "pdf.previous-page")
        operation = PreviousPage{};
    else if (id == "pdf.next-page")
        operation = NextPage{};
    else if (id == "pdf.zoom-in")
        operation = ZoomIn{};
    else if (id == "pdf.zoom-out")
        operation = ZoomOut{};
    else if (id == "pdf.toggle-sidebar")
        operation = ToggleSidebar{};
    if (!operation) return false;
    // Handled only when the result holds a value and that value is true; an empty or false result
    // counts as unhandled.
    const auto applied = app.apply_view_operation(*operation);
    return applied && *applied;
}

}  // namespace pdf_viewer::app
