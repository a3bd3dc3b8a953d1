// PdfApp: the password a protected PDF asks for. The field shows on the
// error screen, or over the document when another one is shown; Enter sends
// the open again with it, Escape gives up. The password leaves the field as
// it is sent and is never logged or written to the review.

#include <filesystem>

#include <fmt/format.h>

#include "app/pdf_app.h"
#include "engine/open_document.h"
#include "engine/pdf_worker.h"
#include "platform/ui/text_input.h"

namespace pdf_viewer::app {

void PdfApp::open_succeeded() {
    m_files.password_open.reset();
    dismiss_password();
    forget_document_work();
    complete_file_action(FileActionKind::Open, file_outcome::Completed{});
}

void PdfApp::open_failed(const std::string& path, const engine::result::OpenFailed& failed) {
    const bool carried_password = m_files.password_open == failed.request_id;
    m_files.password_open.reset();
    if (failed.kind == engine::OpenErrorKind::NeedsPassword)
        ask_password(path, carried_password);
    else
        dismiss_password();
    complete_file_action(FileActionKind::Open, file_outcome::Failed{
        std::string(kPortalFailed),
        fmt::format("Could not open {}: {}", std::filesystem::path(path).string(), failed.message)});
}

void PdfApp::ask_password(const std::string& path, bool wrong) {
    PasswordPrompt& prompt = m_files.password;
    prompt.path = path;
    prompt.wrong = wrong;
    prompt.field.wipe();
    prompt.field.set_masked(true);
    prompt.field.set_placeholder(std::string(ui::kPasswordPlaceholder));
    prompt.field.set_focused(true);
    request_redraw();
}

void PdfApp::dismiss_password() {
    PasswordPrompt& prompt = m_files.password;
    if (!prompt.active()) return;
    prompt.path.clear();
    prompt.wrong = false;
    prompt.field.wipe();
    prompt.field.set_focused(false);
    request_redraw();
}

void PdfApp::submit_password() {
    PasswordPrompt& prompt = m_files.password;
    if (prompt.field.text().empty()) return;
    base::Secret password{prompt.field.text()};
    prompt.field.wipe();
    start_open(prompt.path, std::move(password));
    if (m_session.open_ticket) m_files.password_open = m_session.open_ticket->request_id;
}

// The prompt takes the keyboard while it shows; keys it does not use (such
// as Ctrl+O) go on to the window. Over a document it is modal: presses on
// the document end at it.
bool PdfApp::route_to_password(const kesa_ui::Event& event) {
    PasswordPrompt& prompt = m_files.password;
    if (!prompt.active() || m_session.open_ticket) return false;
    const kesa_ui::TextInputOutcome outcome = prompt.field.handle_event(event);
    if (outcome != kesa_ui::TextInputOutcome::Ignored) request_redraw();
    switch (outcome) {
    case kesa_ui::TextInputOutcome::Submitted: submit_password(); return true;
    case kesa_ui::TextInputOutcome::Cancelled: dismiss_password(); return true;
    case kesa_ui::TextInputOutcome::Consumed:
    case kesa_ui::TextInputOutcome::Changed: return true;
    case kesa_ui::TextInputOutcome::Ignored: break;
    }
    if (const auto* press = std::get_if<kesa_ui::PointerPress>(&event))
        return m_session.loaded && m_view.regions.document.contains(press->pos);
    return false;
}

std::optional<ui::PasswordFieldView> PdfApp::password_field_view() const {
    const PasswordPrompt& prompt = m_files.password;
    if (!prompt.active() || m_session.open_ticket) return std::nullopt;
    return ui::PasswordFieldView{&prompt.field, prompt.wrong, engine::display_name_of(prompt.path),
                                 m_view.text.body};
}

// The field sits on the error screen while no document is shown, else in a
// prompt over the document.
void PdfApp::place_password_field(kesa_ui::TextRenderer& text) {
    const auto view = password_field_view();
    if (!view) return;
    const kesa_ui::Rect& doc = m_view.regions.document;
    const std::optional<kesa_ui::Rect> box =
        m_session.loaded ? ui::lay_out_password_prompt(text, doc, *view, m_view.text.large).field
                         : ui::lay_out_empty_state(text, doc, empty_state_view()).password_field;
    if (box) ui::place_password_field(m_files.password.field, text, *box, m_view.text.body);
}

bool PdfApp::password_field_focused() const {
    return m_files.password.active() && !m_session.open_ticket && m_files.password.field.focused();
}

}  // namespace pdf_viewer::app
