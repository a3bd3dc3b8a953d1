/*
 * Each call to pick builds a DialogCall, posts show_dialog to the GTK main loop with its own
 * shared reference, and blocks on the call's condition variable until an outcome is stored. On the
 * main loop, show_dialog builds a native file chooser whose response handler stores the outcome
 * and drops the dialog. close_dialog and shut_down also drop the dialog and answer cancelled. Only
 * the first answer is kept, so an answer that arrives later changes nothing. DialogShared carries
 * the parent window, the closed flag and the set of shown calls that shut_down walks.
 */
#include "platform/ui/dialog_picker.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

#include <gtk/gtk.h>

namespace kesa_ui {

struct DialogCall;

// What the main loop keeps of the picker: touched on the main thread only,
// except `closed`, which picker threads read before posting a dialog.
struct DialogShared {
    GtkWindow* parent = nullptr;
    std::atomic<bool> closed{false};
    // Holds a reference to each call whose dialog is up, so the call outlives its posted steps and
    // shut_down can find it.
    std::set<std::shared_ptr<DialogCall>> shown;
};

// One dialog: posted by a picker thread, shown and answered on the main loop.
struct DialogCall {
    DialogCall(PickRequest request_, std::shared_ptr<DialogShared> shared_)
        : request(std::move(request_)), shared(std::move(shared_)) {}

    // Only the first answer is kept; a later one is dropped but still wakes waiters.
    void answer(PickOutcome answer) {
        std::lock_guard lock(mutex);
        if (!outcome) outcome = std::move(answer);
        answered.notify_all();
    }
    bool has_answer() {
        std::lock_guard lock(mutex);
        return outcome.has_value();
    }

    const PickRequest request;
    const std::shared_ptr<DialogShared> shared;
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<PickOutcome> outcome;
    // Non-null exactly while the chooser is shown; forget_dialog resets it, so a second forget
    // does nothing.
    GtkFileChooserNative* dialog = nullptr;  // main thread only
};

namespace {

using CallRef = std::shared_ptr<DialogCall>;

// Each heap CallRef handed to GLib is one extra owner of the call; these free it when GLib drops
// the source or the signal closure.
void release_ref(gpointer data) { delete static_cast<CallRef*>(data); }
void release_closure_ref(gpointer data, GClosure*) { release_ref(data); }

// Runs `step` on the main loop with its own reference to the call.
void on_main_loop(GSourceFunc step, const CallRef& call) {
    // The step gets a fresh heap reference, freed by release_ref once GLib is done with it.
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, step, new CallRef(call), release_ref);
}

void on_response(GtkNativeDialog* dialog, int response, gpointer data);

gboolean unref_later(gpointer object) {
    g_object_unref(object);
    return G_SOURCE_REMOVE;
}

// Hides and drops the dialog (main thread). The last reference goes from an
// idle callback, as this may run inside the dialog's own response signal.
void forget_dialog(const CallRef& call) {
    if (!call->dialog) return;
    GtkFileChooserNative* dialog = std::exchange(call->dialog, nullptr);
    // Disconnecting stops further responses from reaching on_response and lets GLib drop the
    // handler's closure reference.
    g_signal_handlers_disconnect_matched(dialog, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(on_response), nullptr);
    gtk_native_dialog_hide(GTK_NATIVE_DIALOG(dialog));
    g_idle_add(unref_later, dialog);
    // With the shared set's reference gone, the call lives on only through the waiting picker and
    // any still-pending steps.
    call->shared->shown.erase(call);
}

PickOutcome outcome_of(GtkFileChooserNative* dialog, int response) {
    // Any response but accept, such as closing the dialog, counts as cancelled.
    if (response != GTK_RESPONSE_ACCEPT) return PickCancelled{};
    GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
    if (!file) return PickFailed{"the file chooser returned no file"};
    PickOutcome outcome = PickFailed{"the chosen file is not on this computer"};
    // g_file_get_path gives null for a file without a local path, which leaves the PickFailed
    // outcome.
    if (char* path = g_file_get_path(file)) {
        outcome = PickChosen{path};
        g_free(path);
    }
    g_object_unref(file);
    return outcome;
}

void on_response(GtkNativeDialog* dialog, int response, gpointer data) {
    // Copied rather than borrowed, so the call stays alive after forget_dialog lets the handler's
    // reference go.
    const CallRef call = *static_cast<CallRef*>(data);
    call->answer(outcome_of(GTK_FILE_CHOOSER_NATIVE(dialog), response));
    forget_dialog(call);
}

// For filters {Images: image/png} and {PDF: application/pdf} with all files offered, the chooser
// lists Images, PDF, All files, with Images selected.
void add_filters(GtkFileChooser* chooser, const PickRequest& request) {
    bool first = true;
    for (const FileFilter& choice : request.filters()) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, choice.label.c_str());
        for (const std::string& mime : choice.mime_types) gtk_file_filter_add_mime_type(filter, mime.c_str());
        gtk_file_chooser_add_filter(chooser, filter);
        if (first) gtk_file_chooser_set_filter(chooser, filter);
        first = false;
        g_object_unref(filter);
    }
    if (request.offers_all_files()) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, "All files");
        gtk_file_filter_add_pattern(filter, "*");
        gtk_file_chooser_add_filter(chooser, filter);
        g_object_unref(filter);
    }
}

gboolean show_dialog(gpointer data) {
    const CallRef call = *static_cast<CallRef*>(data);
    // A call already answered, e.g. cancelled before the main loop reached this step, is never
    // shown.
    if (call->has_answer()) return G_SOURCE_REMOVE;
    // Checked here on the main thread as well: a picker that passed the check in pick just before
    // shut_down gets cancelled instead of a dialog.
    if (call->shared->closed) {
        call->answer(PickCancelled{});
        return G_SOURCE_REMOVE;
    }
    const PickRequest& request = call->request;
    const bool save = request.mode() == PickMode::Save;
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        request.title().c_str(), call->shared->parent,
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, request.accept_label().c_str(), nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    add_filters(GTK_FILE_CHOOSER(dialog), request);
    if (!request.start_folder().empty()) {
        GFile* folder = g_file_new_for_path(request.start_folder().c_str());
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder, nullptr);
        g_object_unref(folder);
    }
    if (save) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), request.proposed_name().c_str());
    // The handler owns its own reference, released by release_closure_ref when the handler goes.
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_response), new CallRef(call), release_closure_ref,
                          GConnectFlags(0));
    call->dialog = dialog;
    // Recorded before showing so forget_dialog and shut_down can reach the dialog.
    call->shared->shown.insert(call);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    return G_SOURCE_REMOVE;
}

// With no dialog shown yet, forget does nothing and the cancel answer makes a later show_dialog
// skip; after a user response, this answer is dropped.
gboolean close_dialog(gpointer data) {
    const CallRef call = *static_cast<CallRef*>(data);
    forget_dialog(call);
    call->answer(PickCancelled{});
    return G_SOURCE_REMOVE;
}

}  // namespace

DialogPicker::DialogPicker(GtkWindow* parent) : m_shared(std::make_shared<DialogShared>()) {
    m_shared->parent = parent;
}

PickOutcome DialogPicker::pick(const PickRequest& request, PickCancel& cancel) {
    if (m_shared->closed) return PickCancelled{};
    auto call = std::make_shared<DialogCall>(request, m_shared);
    on_main_loop(show_dialog, call);
    // Cancelling posts close_dialog with the lambda's own copy of the call.
    cancel.on_cancel([call] { on_main_loop(close_dialog, call); });
    PickOutcome outcome = PickCancelled{};
    {
        std::unique_lock lock(call->mutex);
        // The predicate covers an answer stored before the wait began and spurious wakeups.
        call->answered.wait(lock, [&] { return call->outcome.has_value(); });
        outcome = *call->outcome;
    }
    // Clears the hook so a later cancel posts nothing for a finished call.
    cancel.on_cancel({});
    return outcome;
}

void DialogPicker::shut_down() {
    // Set first so show_dialog steps still queued answer cancelled instead of showing.
    m_shared->closed = true;
    // Iterates a copy, since forget_dialog erases from the set.
    const auto shown = m_shared->shown;
    for (const CallRef& call : shown) {
        forget_dialog(call);
        call->answer(PickCancelled{});
    }
    m_shared->parent = nullptr;
}

}  // namespace kesa_ui
