#pragma once
// The window's file flows: the open, save and import pickers, the save and
// import with the worker, the file operation an invocation of the action
// framework waits on, and the password a protected file asks for. Also the
// rules these flows follow that need no window: the pickers' descriptions,
// the proposed save name, the save path's extension and the saved file's label.
// Thread: UI thread only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "document/review_action.h"
#include "engine/worker_messages.h"
#include "platform/actions/invocation_id.h"
#include "platform/ui/pick_request.h"
#include "platform/ui/text_input.h"

namespace pdf_viewer::app {

inline constexpr std::string_view kOpenPickerTitle = "Open a PDF";
inline constexpr std::string_view kSavePickerTitle = "Save annotated PDF";
inline constexpr std::string_view kImportPickerTitle = "Import pages from a PDF or image";
inline constexpr std::string_view kOpenThread = "pdf-portal-open";
inline constexpr std::string_view kSaveThread = "pdf-portal-save";
inline constexpr std::string_view kImportThread = "pdf-portal-import";

// Codes of failed file operations: refused before any work began, or failed
// after the operation was accepted.
inline constexpr std::string_view kFileOperationRefused = "pdf.file_operation_refused";
inline constexpr std::string_view kPortalFailed = "pdf.portal_failed";
inline constexpr std::string_view kSelectionCancelled = "file selection cancelled";
inline constexpr std::string_view kOperationCancelled = "file operation cancelled";

using InvocationId = kesa_actions::InvocationId;

// The outcome of a file operation, as the action framework collects it.
namespace file_outcome {
struct Pending {
    bool operator==(const Pending&) const = default;
};
struct Completed {
    bool operator==(const Completed&) const = default;
};
struct Failed {
    std::string code;
    std::string message;
    bool operator==(const Failed&) const = default;
};
struct Cancelled {
    std::string message;
    InvocationId invocation;
    bool operator==(const Cancelled&) const = default;
};
struct NotHandled {
    bool operator==(const NotHandled&) const = default;
};
}  // namespace file_outcome
using FileOutcome = std::variant<file_outcome::Pending, file_outcome::Completed, file_outcome::Failed,
                                 file_outcome::Cancelled, file_outcome::NotHandled>;

enum class FileActionKind : std::uint8_t { Open = 0, Save = 1, None = 2 };

struct ImportTicket {
    engine::RequestId request_id;
    std::optional<std::string> after_id;
};

// The password field a protected file asks with: on the error screen, or
// over the document when another one is shown. Its text is wiped as soon as
// it is sent.
struct PasswordPrompt {
    std::string path;  // the file that asks; empty while no prompt shows
    kesa_ui::TextInput field;
    bool wrong = false;  // the last password sent was refused
    bool active() const { return !path.empty(); }
};

struct FileFlows {
    std::optional<kesa_ui::PickHandle> open_picker;
    std::optional<kesa_ui::PickHandle> save_picker;
    std::optional<kesa_ui::PickHandle> import_picker;
    std::optional<engine::SaveTicket> save_ticket;
    std::optional<ImportTicket> import_ticket;

    // The file operation an invocation waits on, and the one that finished.
    InvocationId pending_id;
    FileActionKind pending_kind = FileActionKind::None;
    std::optional<std::pair<InvocationId, FileOutcome>> finished;

    // Imported pages waiting for the next update step to add them to the
    // plan, and the entry to show once its page is composed.
    std::optional<document::ImportPages> ready_import;
    std::optional<std::string> reveal_entry;

    PasswordPrompt password;
    std::optional<engine::RequestId> password_open;  // the open that carried a password

    // Where pickers start while no document is shown (the home folder).
    std::filesystem::path home;
};

// The folder pickers start in: the shown document's, else `home`.
std::filesystem::path picker_folder(const std::filesystem::path& document_path, const std::filesystem::path& home);

kesa_ui::PickRequest open_picker_request();
kesa_ui::PickRequest save_picker_request(std::string proposed_name);
kesa_ui::PickRequest import_picker_request();

// "{stem}-annotated.pdf" for the open document's path; "document" stands in
// for a path without a stem.
std::string proposed_save_name(const std::filesystem::path& document_path);
// A save path keeps an extension of "pdf" in any letter case; any other path
// gets ".pdf" appended to the whole of it.
std::string normalised_save_path(std::string path);
// How a saved file is named to the user: its last path component, or "the file".
std::string saved_file_label(const std::filesystem::path& path);

// The plan entries of a prepared import: one "import-" entry per page, in
// page order, with its size in thousandths of a point.
document::ImportPages import_pages_action(const engine::ImportRequest& request,
                                          const engine::PreparedImport& prepared);

}  // namespace pdf_viewer::app
