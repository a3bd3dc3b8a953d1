// The window's file flows headless: the pickers' descriptions and outcomes,
// file operations with their guards and messages, save and import with the
// real worker, and the password a protected PDF asks for. Pickers are
// answered by a scripted service: no dialog can be shown without a display.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "app/pdf_app.h"
#include "document/page_plan.h"
#include "engine/blob_access.h"
#include "engine/save_content.h"
#include "platform/store/blob_store.h"
#include "platform/store/record_set.h"
#include "platform/ui/frame_harness.h"
#include "platform/ui/pick_service.h"
#include "platform/ui/state.h"
#include "platform/ui/theme.h"
#include "tests/engine/encrypted_pdf.h"
#include "tests/engine/pdf_builder.h"

namespace pdf_viewer::app {
namespace {

using namespace std::chrono_literals;
namespace recipes = engine::testing;
namespace outcome = file_outcome;

// kSecond is used for an operation that arrives while kFirst is still pending.
constexpr InvocationId kFirst{0, 1};
constexpr InvocationId kSecond{0, 2};

// Answers each picker with `answer`; with `hold`, keeps it up until cancelled.
class ScriptedPickers final : public kesa_ui::PickService {
public:
    // Records each request and the calling thread's name under the lock. Without hold, it returns
    // the scripted answer at once. With hold, it installs a cancel hook and blocks until that hook
    // fires, then reports the pick as cancelled.
    kesa_ui::PickOutcome pick(const kesa_ui::PickRequest& request, kesa_ui::PickCancel& cancel) override {
        // Linux limits thread names to 16 bytes including the terminator. The recorded names let
        // tests check which named thread the app ran each picker on.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        {
            std::lock_guard lock(mutex);
            requests.push_back(request);
            threads.emplace_back(name);
            if (!hold) return answer;
        }
        // The hook runs at once when the picker is already cancelled, so it
        // is set without holding the lock it takes.
        cancel.on_cancel([this] {
            std::lock_guard inner(mutex);
            cancelled = true;
            changed.notify_all();
        });
        // The wait uses a predicate over `cancelled`, which is set under the same mutex. A cancel
        // that fired before the wait is therefore not missed.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return cancelled; });
        lock.unlock();
        // The hook is cleared once woken, before the picker returns.
        cancel.on_cancel({});
        return kesa_ui::PickCancelled{};
    }
    bool saw_cancel() {
        std::unique_lock lock(mutex);
        // Returns false if the cancel hook has not fired within 5 s.
        return changed.wait_for(lock, 5s, [&] { return cancelled; });
    }

    kesa_ui::PickOutcome answer = kesa_ui::PickCancelled{};
    bool hold = false;
    std::mutex mutex;
    std::condition_variable changed;
    // Never reset, so one ScriptedPickers serves only a single held pick.
    bool cancelled = false;
    std::vector<kesa_ui::PickRequest> requests;
    std::vector<std::string> threads;
};

// A window of the application behind a frame harness, with an in-memory
// room and blob store; optionally without the PDF worker.
class Window {
public:
    // The window uses a manual clock, an in-memory blob store and record set, and a 1280×800 light
    // theme. Its first frame is drawn before any test calls into the app.
    explicit Window(WorkerLink link = WorkerLink::Connect)
        : m_harness(kesa_ui::FrameHarness::new_with_theme(
              kesa_ui::State(kesa_ui::Clock::manual()),
              std::make_unique<PdfApp>(env(), engine::blob_access_from(vdoc::blobstore::BlobStore::in_memory()), link),
              1280, 800, kesa_ui::Theme::light())) {
        m_harness.with_records(persist::RecordSet::in_memory());
        m_harness.render_frame();
    }

    // The harness root is the PdfApp handed to it in the constructor, which makes this cast hold.
    PdfApp& app() { return static_cast<PdfApp&>(m_harness.root()); }
    kesa_ui::State& state() { return m_harness.state(); }
    void frame() { m_harness.render_frame(); }

    // Draws frames until `done` holds, for at most 20 s.
    template <class Done>
    bool until(Done done) {
        // 2000 rounds of 10 ms give the 20 s limit. Each round draws a frame, so results the app
        // takes in while drawing are seen. done() is checked once more after the last frame.
        for (int i = 0; i < 2000; ++i) {
            if (done()) return true;
            frame();
            std::this_thread::sleep_for(10ms);
        }
        return done();
    }
    bool open(const std::filesystem::path& path) {
        app().start_open(path.string());
        // An open counts as done only when loading has ended, pages exist and no work is
        // outstanding. A failed open therefore returns false after 20 s.
        return until([&] { return !app().is_opening() && app().page_count() > 0 && !app().busy(); });
    }
    std::optional<FileOutcome> finished(InvocationId id) {
        std::optional<FileOutcome> got;
        // Polls without cancelling. The result is nullopt while the operation is pending, and also
        // if 20 s pass first.
        until([&] { return (got = app().poll_file_operation(id, false)).has_value(); });
        return got;
    }
    void key(std::string name, std::string text = {}) {
        // Sends the key with no modifiers and then draws a frame, so the effect is visible to the
        // next check.
        app().handle_event(kesa_ui::Key{std::move(name), std::move(text), kesa_ui::kModNone, false}, state());
        frame();
    }
    void type(std::string_view text) {
        // Each byte is sent as both the key name and its text.
        for (char c : text) key(std::string(1, c), std::string(1, c));
    }

private:
    static EnvLookup env() {
        return [](std::string_view name) -> std::optional<std::string> {
            // Only one variable name gets an answer; every other one reads as unset, so the test
            // does not depend on the process environment.
            if (name == "MORVA_APP_ID") return std::string("Ada");
            return std::nullopt;
        };
    }
    kesa_ui::FrameHarness m_harness;
};

std::filesystem::path pages_pdf(const std::string& name, std::size_t pages) {
    recipes::PdfRecipe recipe;
    // Every page has the same 612×792 box and text.
    recipe.pages.assign(pages, recipes::BuilderPage{"0 0 612 792", 0, "Page text"});
    return recipes::write_pdf(name, recipe);
}

TEST(FileFlowRules, SaveNamesPathsAndLabels) {
    struct Case {
        std::string in, out;
    };
    // An empty name, or a path ending in a slash, falls back to "document". Only the last
    // extension is replaced, whatever its case: "scan.v2.PDF" becomes "scan.v2-annotated.pdf".
    for (const Case& c : {Case{"/docs/report.pdf", "report-annotated.pdf"}, Case{"", "document-annotated.pdf"},
                          Case{"/docs/", "document-annotated.pdf"}, Case{"scan.v2.PDF", "scan.v2-annotated.pdf"}})
        EXPECT_EQ(proposed_save_name(c.in), c.out) << c.in;
    // A .pdf extension in any case is kept as written. Any other extension, or none, gains ".pdf".
    // A ".pdf" in a directory name does not count.
    for (const Case& c : {Case{"/out/review.PDF", "/out/review.PDF"}, Case{"/out/review.Pdf", "/out/review.Pdf"},
                          Case{"/out/review", "/out/review.pdf"}, Case{"/out/review.txt", "/out/review.txt.pdf"},
                          Case{"/out.pdf/review", "/out.pdf/review.pdf"}})
        EXPECT_EQ(normalised_save_path(c.in), c.out) << c.in;
    // The label is the path's file name. With no file name, it falls back to "the file".
    for (const Case& c : {Case{"/out/review.pdf", "review.pdf"}, Case{"/", "the file"}, Case{"", "the file"}})
        EXPECT_EQ(saved_file_label(c.in), c.out) << c.in;
}

TEST(FileFlowRules, PickersAndImportedEntries) {
    struct Case {
        kesa_ui::PickRequest request;
        kesa_ui::PickMode mode;
        std::string title, accept, thread;
        kesa_ui::FileFilter filter;
        bool all_files;
    };
    const kesa_ui::FileFilter pdf{"PDF documents", {"application/pdf"}};
    // Each picker runs on its own named thread. Open and import also offer all files while save
    // does not, and import adds PNG and JPEG to its filter.
    for (const Case& c :
         {Case{open_picker_request(), kesa_ui::PickMode::Open, "Open a PDF", "Open", "pdf-portal-open", pdf, true},
          Case{save_picker_request("a-annotated.pdf"), kesa_ui::PickMode::Save, "Save annotated PDF", "Save",
               "pdf-portal-save", pdf, false},
          Case{import_picker_request(), kesa_ui::PickMode::Open, "Import pages from a PDF or image", "Import",
               "pdf-portal-import", {"PDF or image", {"application/pdf", "image/png", "image/jpeg"}}, true}}) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.request.mode(), c.mode);
        EXPECT_EQ(c.request.title(), c.title);
        EXPECT_EQ(c.request.accept_label(), c.accept);
        EXPECT_EQ(c.request.name_of_thread(), c.thread);
        EXPECT_EQ(c.request.filters(), std::vector<kesa_ui::FileFilter>{c.filter});
        EXPECT_EQ(c.request.offers_all_files(), c.all_files);
    }
    EXPECT_EQ(save_picker_request("a-annotated.pdf").proposed_name(), "a-annotated.pdf");

    // The pages are to follow the plan entry source-3, and the prepared import describes two
    // pages.
    const engine::ImportRequest request{{}, "/in/two.pdf", {}, 3, std::string("source-3")};
    const engine::PreparedImport prepared{std::string(64, 'a'), "pdf", {{612, 792}, {100.0004, 0.0005}}};
    const document::ImportPages action = import_pages_action(request, prepared);
    EXPECT_EQ(action.after_id, "source-3");
    ASSERT_EQ(action.pages.size(), 2u);
    // Each new page gets an id starting with "import-", and the ids are distinct.
    EXPECT_TRUE(action.pages[0].id.starts_with("import-"));
    EXPECT_NE(action.pages[0].id, action.pages[1].id);
    // source_page and the imported page number both count from 1: the second prepared page is page
    // 2.
    EXPECT_EQ(action.pages[1].source_page, 2u);
    EXPECT_EQ(action.pages[1].imported, (document::ImportedPage{std::string(64, 'a'), "pdf", 2, 100000, 1}));
}

TEST(FileOperations, ASecondOpenWaitsForTheFirstAndCancelClosesThePicker) {
    auto pickers = std::make_shared<ScriptedPickers>();
    // hold keeps the open picker up until the invocation is cancelled.
    pickers->hold = true;
    kesa_ui::ScopedPickService installed(pickers);
    Window window;
    PdfApp& app = window.app();
    // An Open without a path goes to the picker and stays Pending while the picker is up.
    EXPECT_EQ(app.perform_file_operation(kFirst, kOperationType, R"({"Open":{}})"), FileOutcome(outcome::Pending{}));
    EXPECT_TRUE(app.open_picker_requested());
    // A second Open is refused while the first is pending, even when it carries an explicit null
    // path.
    EXPECT_EQ(app.perform_file_operation(kSecond, kOperationType, R"({"Open":{"path":null}})"),
              FileOutcome(outcome::Failed{std::string(kFileOperationRefused),
                                          "another PDF open is already in progress"}));
    EXPECT_EQ(app.poll_file_operation(kFirst, false), std::nullopt);
    // Cancelling an invocation that is not the pending one does nothing and returns nullopt.
    EXPECT_EQ(app.poll_file_operation(kSecond, true), std::nullopt) << "only the pending invocation cancels";
    // Cancelling the pending invocation returns Cancelled with its id and withdraws the picker
    // request. saw_cancel confirms the hook reached the picker thread.
    EXPECT_EQ(app.poll_file_operation(kFirst, true),
              std::optional<FileOutcome>(outcome::Cancelled{"file operation cancelled", kFirst}));
    EXPECT_FALSE(app.open_picker_requested());
    EXPECT_TRUE(pickers->saw_cancel());
    // The lock is taken because the picker thread writes `threads`. The single entry shows the
    // refused second Open never reached a picker.
    std::lock_guard lock(pickers->mutex);
    EXPECT_EQ(pickers->threads, std::vector<std::string>{"pdf-portal-open"});
    // Other operation types are not handled, and an unknown variant fails with a parse message.
    // GoToPage needs no picker and completes at once.
    EXPECT_EQ(app.perform_file_operation(kFirst, "other.operation", R"({"Open":{}})"),
              FileOutcome(outcome::NotHandled{}));
    const FileOutcome unknown = app.perform_file_operation(kFirst, kOperationType, R"({"Nope":{}})");
    ASSERT_TRUE(std::holds_alternative<outcome::Failed>(unknown));
    EXPECT_TRUE(std::get<outcome::Failed>(unknown).message.starts_with("unknown variant `Nope`"));
    EXPECT_EQ(app.perform_file_operation(kFirst, kOperationType, R"({"GoToPage":{"page":1}})"),
              FileOutcome(outcome::Completed{}));
}

TEST(FileOperations, TheOpenPickersAnswerCompletesTheInvocation) {
    // The two files differ in page count and name, so display_name tells which one is shown.
    const auto first = pages_pdf("flows-first.pdf", 2);
    const auto second = pages_pdf("flows-second.pdf", 3);
    struct Case {
        const char* name;
        kesa_ui::PickOutcome answer;
        FileOutcome expected;
        std::optional<std::string> status;
    };
    // A cancelled pick sets no status. A failed pick fails with pdf.portal_failed and shows the
    // reason. A chosen file completes and replaces the shown document.
    const std::vector<Case> cases{
        {"cancelled", kesa_ui::PickCancelled{}, outcome::Cancelled{"file selection cancelled", kFirst}, std::nullopt},
        {"failed", kesa_ui::PickFailed{"portal down"}, outcome::Failed{"pdf.portal_failed", "portal down"},
         "Couldn't open the file chooser: portal down"},
        {"chosen", kesa_ui::PickChosen{second}, outcome::Completed{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pickers = std::make_shared<ScriptedPickers>();
        pickers->answer = c.answer;
        kesa_ui::ScopedPickService installed(pickers);
        Window window;
        ASSERT_TRUE(window.open(first));
        // The status is cleared after the first open, so the status compared below comes only from
        // the picker's outcome.
        window.app().clear_status_message();
        ASSERT_EQ(window.app().perform_file_operation(kFirst, kOperationType, R"({"Open":{}})"),
                  FileOutcome(outcome::Pending{}));
        EXPECT_EQ(window.finished(kFirst), std::optional<FileOutcome>(c.expected));
        EXPECT_EQ(window.app().status_message(), c.status);
        EXPECT_EQ(window.app().display_name(), c.name == std::string("chosen") ? "flows-second.pdf" : "flows-first.pdf");
    }
}

TEST(FileOperations, AnOpenWithAPathAndNoWorkerFailsWithTheLoadError) {
    // With no worker, an Open with a path fails at once with the refused code. load_error carries
    // the same text, and nothing is left to poll.
    Window window(WorkerLink::Absent);
    const std::string expected = "Could not open /tmp/absent.pdf: the PDF worker could not be started";
    EXPECT_EQ(window.app().perform_file_operation(kFirst, kOperationType, R"({"Open":{"path":"/tmp/absent.pdf"}})"),
              FileOutcome(outcome::Failed{std::string(kFileOperationRefused), expected}));
    EXPECT_EQ(window.app().load_error(), expected);
    EXPECT_EQ(window.app().poll_file_operation(kFirst, false), std::nullopt) << "nothing is left pending";
}

TEST(FileOperations, SaveGuardsAndTheSavePicker) {
    auto pickers = std::make_shared<ScriptedPickers>();
    kesa_ui::ScopedPickService installed(pickers);
    Window window;
    PdfApp& app = window.app();
    const auto document = pages_pdf("flows-save.pdf", 3);
    ASSERT_TRUE(window.open(document));

    // The picker proposes the document's name; cancelling it cancels the invocation.
    EXPECT_EQ(app.perform_file_operation(kFirst, kOperationType, R"({"SaveAs":{}})"), FileOutcome(outcome::Pending{}));
    EXPECT_EQ(window.finished(kFirst),
              std::optional<FileOutcome>(outcome::Cancelled{"file selection cancelled", kFirst}));
    ASSERT_EQ(pickers->requests.size(), 1u);
    // The proposed name follows proposed_save_name, and the picker starts in the document's
    // folder.
    EXPECT_EQ(pickers->requests[0].proposed_name(), "flows-save-annotated.pdf");
    EXPECT_EQ(pickers->requests[0].start_folder(), document.parent_path());
    EXPECT_EQ(pickers->threads[0], "pdf-portal-save");

    // A plan change still being composed holds the save back.
    const auto& plan = app.session().plan_sync.plan;
    ASSERT_EQ(plan.size(), 3u);
    // Moving the last plan entry creates a pending composition, which must exist before the save
    // is tried.
    app.dispatch(document::MovePagePlan{plan[2].id, std::nullopt}, window.state());
    window.frame();
    ASSERT_TRUE(app.session().pending_composition.has_value());
    const auto target = std::filesystem::temp_directory_path() / "flows-saved";
    // start_save is refused while the composition is pending, and it creates no save ticket.
    EXPECT_FALSE(app.start_save(target.string()));
    EXPECT_EQ(app.status_message(), "Waiting for the shared page plan before saving");
    EXPECT_FALSE(app.files().save_ticket.has_value());
    // The test waits for the composition to settle so the next save is not held back again.
    ASSERT_TRUE(window.until([&] { return !app.busy(); }));

    // A path without an extension gains ".pdf"; a second save waits for the first.
    EXPECT_EQ(app.perform_file_operation(kFirst, kOperationType,
                                         R"({"SaveAs":{"path":")" + target.string() + R"("}})"),
              FileOutcome(outcome::Pending{}));
    ASSERT_TRUE(app.files().save_ticket.has_value());
    // The ticket targets the normalised path, so a path without an extension gains ".pdf".
    EXPECT_EQ(app.files().save_ticket->target, target.string() + ".pdf");
    // While a save ticket exists, any further SaveAs is refused.
    EXPECT_EQ(app.perform_file_operation(kSecond, kOperationType, R"({"SaveAs":{"path":"/tmp/x.pdf"}})"),
              FileOutcome(outcome::Failed{std::string(kFileOperationRefused), "another PDF save is already in progress"}));
    // The save ends either way with the status and the invocation agreeing.
    const auto done = window.finished(kFirst);
    ASSERT_TRUE(done.has_value());
    // Either ending is accepted, but the status must agree with it. A completed save names the
    // file through saved_file_label, and a failed one repeats the failure message.
    if (std::holds_alternative<outcome::Completed>(*done)) {
        EXPECT_EQ(app.status_message(), "Saved annotated PDF to flows-saved.pdf");
        EXPECT_TRUE(std::filesystem::exists(target.string() + ".pdf"));
    } else {
        ASSERT_TRUE(std::holds_alternative<outcome::Failed>(*done));
        const auto& failed = std::get<outcome::Failed>(*done);
        EXPECT_EQ(failed.code, "pdf.portal_failed");
        EXPECT_EQ(app.status_message(), "Save failed: " + failed.message);
    }
    // The ticket is cleared either way. The written file is removed so later runs start without
    // it.
    EXPECT_FALSE(app.files().save_ticket.has_value());
    std::filesystem::remove(target.string() + ".pdf");
}

// The answers of a save name the document it was made for; once another
// document is shown the save ends, rather than block every later one.
TEST(FileOperations, OpeningAnotherDocumentEndsTheSaveOfTheOldOne) {
    Window window;
    PdfApp& app = window.app();
    ASSERT_TRUE(window.open(pages_pdf("flows-old.pdf", 2)));
    // The new open is started before the save is requested, so the save belongs to the old
    // document while the new one loads.
    app.start_open(pages_pdf("flows-new.pdf", 3).string());
    const auto target = std::filesystem::temp_directory_path() / "flows-abandoned.pdf";
    ASSERT_EQ(app.perform_file_operation(kFirst, kOperationType, R"({"SaveAs":{"path":")" + target.string() + R"("}})"),
              FileOutcome(outcome::Pending{}));
    ASSERT_TRUE(window.until([&] { return app.display_name() == "flows-new.pdf" && !app.busy(); }));
    EXPECT_EQ(window.finished(kFirst),
              std::optional<FileOutcome>(
                  outcome::Failed{"pdf.portal_failed", "another document was opened before the save finished"}));
    EXPECT_FALSE(app.files().save_ticket.has_value());
    // The save ended as Failed once the new document was shown, and nothing was written to the
    // target.
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(FileOperations, ImportedPagesJoinThePlanAfterTheCurrentPage) {
    Window window;
    PdfApp& app = window.app();
    ASSERT_TRUE(window.open(pages_pdf("flows-import-into.pdf", 3)));
    const auto source = pages_pdf("flows-import-from.pdf", 2);
    // The first import sets the preparing status. A second call while it runs is refused with its
    // own message.
    app.start_import(source.string());
    EXPECT_EQ(app.status_message(), "Preparing pages for shared import…");
    app.start_import(source.string());
    EXPECT_EQ(app.status_message(), "Another page import is already in progress");

    // The window was opened at the first page, so the two imported pages go right after source-1
    // and source-2 moves to fourth place.
    ASSERT_TRUE(window.until([&] { return app.page_count() == 5 && !app.busy() && app.view().current_page == 2; }))
        << app.status_message().value_or("");
    EXPECT_EQ(app.status_message(), "Imported pages are shared with collaborators; Save exports a flattened PDF");
    const auto plan = document::read_page_plan(*window.state().document());
    ASSERT_EQ(plan.size(), 5u);
    EXPECT_EQ(plan[0].id, "source-1");
    EXPECT_TRUE(plan[1].id.starts_with("import-"));
    EXPECT_TRUE(plan[2].id.starts_with("import-"));
    EXPECT_EQ(plan[3].id, "source-2");
    // The second imported entry points at page 2 of the source file.
    EXPECT_EQ(plan[2].imported->page, 2u);
}

// A protected file asks on the error screen; a wrong password says so and
// keeps the field; the right one opens it and leaves nothing behind.
TEST(Passwords, TheErrorScreenAsksUntilTheRightPasswordOpensTheFile) {
    const auto plain = pages_pdf("flows-locked-plain.pdf", 2);
    // The password includes non-ASCII bytes and is used with AES-256.
    auto locked = recipes::encrypt_pdf(plain, "flows-locked.pdf", recipes::Cipher::Aes_256, "h\xC3\xB4tel");
    ASSERT_TRUE(locked) << locked.error().message;
    Window window;
    PdfApp& app = window.app();
    app.start_open(locked->string());
    // The wait ends once the password field is active and loading has stopped.
    ASSERT_TRUE(window.until([&] { return app.files().password.active() && !app.is_opening(); }));
    EXPECT_EQ(app.load_error(), "Could not open " + locked->string() + ": the PDF needs a password");
    // With no document shown, the error screen hosts the password field and gives it focus.
    EXPECT_EQ(app.empty_situation(), ui::EmptySituation::OpenFailed);
    EXPECT_FALSE(app.files().password.wrong);
    EXPECT_TRUE(app.text_input_focused());

    window.type("tiger2");  // digits go to the field, not to the tool keys
    EXPECT_EQ(app.tools().tool, ui::Tool::Select);
    window.key("Return");
    // The field is emptied as soon as the password is sent, before the answer arrives.
    EXPECT_TRUE(app.files().password.field.text().empty()) << "the password leaves the field when sent";
    // A wrong password sets `wrong`, updates the load error and keeps the field active for another
    // try.
    ASSERT_TRUE(window.until([&] { return app.files().password.wrong && !app.is_opening(); }));
    EXPECT_EQ(app.load_error(), "Could not open " + locked->string() + ": wrong password");
    EXPECT_TRUE(app.files().password.active());

    // TextCommit delivers the whole string in one event. type() sends each byte as its own key and
    // so could not enter this password.
    app.handle_event(kesa_ui::TextCommit{"h\xC3\xB4tel"}, window.state());
    window.key("Return");
    ASSERT_TRUE(window.until([&] { return app.document_loaded() && !app.busy(); }));
    EXPECT_EQ(app.page_count(), 2u);
    // A successful open removes the prompt and releases text focus.
    EXPECT_FALSE(app.files().password.active());
    EXPECT_FALSE(app.text_input_focused());
}

TEST(Passwords, OverAShownDocumentTheFileAsksInAPromptThatEscapeDismisses) {
    const auto shown = pages_pdf("flows-shown.pdf", 2);
    auto locked = recipes::encrypt_pdf(pages_pdf("flows-prompt-plain.pdf", 1), "flows-prompt.pdf",
                                       recipes::Cipher::Rc4_40, "user-secret");
    ASSERT_TRUE(locked) << locked.error().message;
    Window window;
    PdfApp& app = window.app();
    ASSERT_TRUE(window.open(shown));
    // The locked file is opened over a shown document, so the error goes to the status message and
    // the shown document stays.
    app.start_open(locked->string());
    ASSERT_TRUE(window.until([&] { return app.files().password.active() && !app.is_opening(); }));
    EXPECT_EQ(app.display_name(), "flows-shown.pdf") << "the shown document stays";
    EXPECT_EQ(app.status_message(), "Could not open " + locked->string() + ": the PDF needs a password");
    // The prompt is modal over the document: a press on the page stays with it.
    const kesa_ui::Point page = ui::screen_at(app.view(), 1, {100, 100});
    // The press is reported as handled but goes no further than the prompt. Escape then dismisses
    // the prompt and keeps the shown document.
    EXPECT_TRUE(app.handle_event(kesa_ui::PointerPress{page, 1, 1}, window.state()));
    window.key("Escape");
    EXPECT_FALSE(app.files().password.active());
    EXPECT_EQ(app.display_name(), "flows-shown.pdf");
}

}  // namespace
}  // namespace pdf_viewer::app
