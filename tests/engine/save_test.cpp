// The two-phase annotated save through the worker: real PDFium, real files,
// and the saved file read back by qpdf and pdftotext.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "engine/pdfium_library.h"
#include "engine/worker_errors.h"
#include "platform/store/blob_store.h"
#include "platform/store/sha256_hex.h"
#include "tests/absent_tool.h"
#include "tests/engine/encrypted_pdf.h"
#include "tests/engine/pdf_builder.h"
#include "tests/engine/save_support.h"

namespace pdf_viewer::engine {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
// Upper bound on every wait for a worker answer in this file; `open` and `next` use it, and the
// abandon test uses it to bound its polling loop.
constexpr auto kWait = 30s;

// Reads the whole file as raw bytes, so a file that cannot be opened gives an empty string rather
// than an error.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

fs::path fresh_folder(const std::string& name) {
    // The process id in the name keeps test processes that run at the same time apart. Removing
    // the folder first clears a previous run's leftovers, so `private_dirs_in` counts only
    // directories made by this test.
    auto folder = fs::temp_directory_path() / fmt::format("pv-save-{}-{}", ::getpid(), name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

class Save : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without the PDFium backend no test here can run, so each one is skipped rather than
        // failed.
        if (native_backend() == nullptr) GTEST_SKIP() << "PDFium is not installed";
        (void)persist::sha256_hex(std::string_view("init"));
    }

    // A failed open is recorded as a non-fatal failure and gives a default `RasterDocId`, so the
    // test goes on and its later requests fail on their own.
    RasterDocId open(BlockingClient& worker, const fs::path& path) {
        auto answer = worker.open(path, kWait);
        EXPECT_TRUE(answer && std::holds_alternative<result::Opened>(*answer));
        return answer ? std::get<result::Opened>(*answer).document() : RasterDocId{};
    }

    template <class R>
    std::optional<R> next(BlockingClient& worker, std::chrono::milliseconds wait = kWait) {
        // Waits, up to `wait`, for the first worker result that holds alternative `R` and returns
        // a copy of it; a timeout gives `std::nullopt`.
        auto found =
            worker.wait_for([](const WorkerResult& r) { return std::holds_alternative<R>(r); }, wait);
        if (!found) return std::nullopt;
        return std::get<R>(*found);
    }

    fs::path two_pages() {
        testing::PdfRecipe recipe;
        // Each entry is a media box, a /Rotate value and the page's text. The second page is
        // turned by 90, which the plan test relies on when it expects that page to come back 792
        // wide.
        recipe.pages = {{"0 0 612 792", 0, "Quarterly report"}, {"0 0 612 792", 90, "Appendix"}};
        return testing::write_pdf("save-two-pages.pdf", recipe);
    }
};

// Save prepared leaves the destination alone and keeps the file in a private
// directory; Publish save replaces the destination with a file that qpdf
// accepts and whose text holds every note and signer; publishing the same
// ticket again fails.
TEST_F(Save, PreparedSaveIsPublishedOnceIntoAReadableFile) {
    BlockingClient worker;
    RasterDocId document = open(worker, two_pages());
    const fs::path folder = fresh_folder("publish");
    const fs::path target = folder / "report-annotated.pdf";
    { std::ofstream(target) << "the previous file"; }

    // `save_and_wait` fills the ticket, which names the prepared save for the later publish or
    // discard.
    SaveTicket ticket;
    auto answer = testing::save_and_wait(worker, document, target, testing::full_review(), &ticket);
    ASSERT_TRUE(answer);
    ASSERT_TRUE(std::holds_alternative<result::SavePrepared>(*answer))
        << std::get<result::SaveFailed>(*answer).message;
    // Preparing writes nothing to the destination; the placeholder text must still be there.
    EXPECT_EQ(read_file(target), "the previous file");
    auto staged = testing::private_dirs_in(folder);
    ASSERT_EQ(staged.size(), 1u);
    // The staging directory's name carries the ticket's save id, which ties the directory to this
    // save.
    EXPECT_TRUE(
        staged[0].filename().string().starts_with(fmt::format(".kesa-pdf-{}-", ticket.save_id.value)));
    struct stat info {};
    ASSERT_EQ(::stat(staged[0].c_str(), &info), 0);
    // Only the owner may read, write or enter the staging directory.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Publishing replaces the destination and removes the staging directory, as the next two
    // checks confirm.
    ASSERT_TRUE(worker.client().submit(request::PublishSave{ticket}));
    ASSERT_TRUE(next<result::SavePublished>(worker));
    EXPECT_TRUE(testing::private_dirs_in(folder).empty());
    EXPECT_TRUE(read_file(target).starts_with("%PDF-"));

    // The same ticket is used a second time, after its staged file has already been published.
    ASSERT_TRUE(worker.client().submit(request::PublishSave{ticket}));
    auto again = next<result::SaveFailed>(worker);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->message, "the prepared save is no longer available");

    // The external tools are checked only after the worker's own behaviour has been tested, so a
    // machine without them still runs the parts above.
    if (!testing::have_tool("qpdf") || !testing::have_tool("pdftotext"))
        PV_SKIP_ABSENT("qpdf or pdftotext is not installed");
    auto check = testing::run_command("qpdf --check '" + target.string() + "'");
    EXPECT_EQ(check.status, 0) << check.text;
    auto text = testing::run_command("pdftotext -enc UTF-8 '" + target.string() + "' -");
    EXPECT_EQ(text.status, 0) << text.text;
    for (const std::string expected : {"Quarterly report", "Appendix", "Check the totals",
                                       "この数字を確認してください", "Ελέγξτε τα σύνολα", "Zoë Álvarez",
                                       "Μαρία Παπαδοπούλου", "山田太郎", "Ada Lovelace", "Signed 2024-05-17"})
        EXPECT_NE(text.text.find(expected), std::string::npos) << expected << " in:\n" << text.text;
    // The full review has a reply thread whose later comment must not appear in the saved text.
    EXPECT_EQ(text.text.find("A later reply thread"), std::string::npos)
        << "only a thread's first comment is set";
}

// A discarded, a closed and a failed save leave no private directory and an
// existing destination as it was.
TEST_F(Save, AbandonedSavesLeaveNothingBehind) {
    const fs::path folder = fresh_folder("abandon");
    const fs::path target = folder / "out.pdf";
    { std::ofstream(target) << "keep me"; }
    {
        BlockingClient worker;
        RasterDocId document = open(worker, two_pages());
        SaveTicket ticket;
        auto answer = testing::save_and_wait(worker, document, target, testing::full_review(), &ticket);
        ASSERT_TRUE(answer && std::holds_alternative<result::SavePrepared>(*answer));
        // The discard is submitted without waiting for its answer; the comment below says why the
        // next save can still count on it.
        ASSERT_TRUE(worker.client().submit(request::DiscardSave{ticket}));
        // The Discard is served before the next Save of the same client.
        auto second = testing::save_and_wait(worker, document, target, {}, &ticket);
        ASSERT_TRUE(second && std::holds_alternative<result::SavePrepared>(*second));
        // Exactly one staging directory is left, so the discarded save's directory is already
        // gone.
        EXPECT_EQ(testing::private_dirs_in(folder).size(), 1u) << "only the second save's directory";
        // Closing the client is what should remove the second save's staging directory.
        worker.client().close();
        auto deadline = std::chrono::steady_clock::now() + kWait;
        // That removal does not happen at once, so the loop polls every 5 ms until the folder is
        // empty or `kWait` has passed.
        while (!testing::private_dirs_in(folder).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        EXPECT_TRUE(testing::private_dirs_in(folder).empty())
            << "closing the client drops its prepared saves";
    }
    // None of the abandoned saves touched the existing destination.
    EXPECT_EQ(read_file(target), "keep me");
}

TEST_F(Save, FailuresNameTheirCause) {
    // An in-memory store, so the content hash referenced by the imported page below was never
    // stored.
    auto store = vdoc::blobstore::BlobStore::in_memory();
    BlockingClient worker(blob_access_from(store));
    testing::PdfRecipe recipe;
    // Three pages with the middle one damaged, so copying page 2 fails while the others can be
    // read.
    recipe.pages = {{"0 0 612 792", 0, "One"}, {}, {"0 0 612 792", 0, "Three"}};
    recipe.pages[1].damaged = true;
    RasterDocId damaged = open(worker, testing::write_pdf("save-damaged.pdf", recipe));
    RasterDocId awaiting = open(worker, two_pages());

    // The third page's bytes were never stored on this device.
    const document::ImportedPage missing{std::string(64, 'a'), "pdf", 1, 612000, 792000};
    // The plan keeps the two source pages and adds a third page whose imported content is absent,
    // which leaves page 3 awaiting its import.
    ASSERT_TRUE(worker.client().submit(request::ApplyPagePlan{
        awaiting,
        *next_request_id(),
        {{"source-1", 1, std::nullopt}, {"source-2", 2, std::nullopt}, {"import-x", 1, missing}}}));
    ASSERT_TRUE(next<result::PlanApplied>(worker));

    const fs::path folder = fresh_folder("failures");
    struct Case {
        std::string name;
        RasterDocId document;
        fs::path target;
        std::string message;
    };
    // Each case pairs a document and target with the exact failure message expected.
    // `RasterDocId{987'654}` was never opened, so it takes the inactive-document path.
    const std::vector<Case> cases{
        {"awaiting import", awaiting, folder / "a.pdf", "page 3 is still awaiting imported content"},
        {"unreadable page", damaged, folder / "b.pdf",
         "copying page 2 into the output: the page could not be read"},
        {"no such folder", damaged, folder / "missing" / "c.pdf",
         fmt::format("the folder {} does not exist", (folder / "missing").string())},
        {"a folder", damaged, folder, fmt::format("{} is a folder", folder.string())},
        {"released document", RasterDocId{987'654}, folder / "d.pdf", std::string(kDocumentNotActive)},
    };
    // Every case must answer with `SaveFailed`, never `SavePrepared`.
    for (const Case& c : cases) {
        auto answer = testing::save_and_wait(worker, c.document, c.target, testing::full_review());
        ASSERT_TRUE(answer) << c.name;
        ASSERT_TRUE(std::holds_alternative<result::SaveFailed>(*answer)) << c.name;
        EXPECT_EQ(std::get<result::SaveFailed>(*answer).message, c.message) << c.name;
    }
    // No failure leaves a staging directory or a partial output behind.
    EXPECT_TRUE(testing::private_dirs_in(folder).empty());
    EXPECT_FALSE(fs::exists(folder / "a.pdf") || fs::exists(folder / "b.pdf"));
}

// Marks are placed in the displayed page's space, so they land where the
// reviewer put them on pages with /Rotate, with a crop box away from the
// origin, and on a page whose content leaves a scaling in force.
TEST_F(Save, MarksLandWhereTheyWereDrawnOnEveryKindOfPage) {
    testing::PdfRecipe recipe;
    recipe.pages = {{"0 0 612 792", 0, "Scaled"},
                    {"0 0 612 792", 90, "Turned"},
                    {"0 0 612 792", 0, "Cropped"},
                    {"0 0 612 792", 270, "Turned back"}};
    // The first page's content leaves a 0.5 scale in force, and the mark must not pick it up.
    recipe.pages[0].unbalanced_prefix = "0.5 0 0 0.5 0 0 cm";
    // The crop boxes do not start at the origin: page 3 shows 400 by 600 points from (100, 100).
    recipe.pages[2].crop_box = "100 100 500 700";
    recipe.pages[3].crop_box = "50 20 600 700";
    BlockingClient worker;
    RasterDocId document = open(worker, testing::write_pdf("save-placement.pdf", recipe));
    // Each page gets the same box, in displayed-page units from the top left: x 40, y 60, 100
    // wide, 50 high.
    const document::HighlightGeom box{40, 60, 100, 50};
    SaveContent review;
    for (std::uint64_t page = 1; page <= 4; ++page)
        review.annotations.push_back(
            testing::mark(fmt::format("h{}", page), page, box, document::AnnoColor::Green));
    const fs::path target = fresh_folder("placement") / "placed.pdf";
    SaveTicket ticket;
    auto answer = testing::save_and_wait(worker, document, target, review, &ticket);
    ASSERT_TRUE(answer && std::holds_alternative<result::SavePrepared>(*answer));
    ASSERT_TRUE(worker.client().submit(request::PublishSave{ticket}));
    ASSERT_TRUE(next<result::SavePublished>(worker));

    auto reopened = worker.open(target, kWait);
    ASSERT_TRUE(reopened && std::holds_alternative<result::Opened>(*reopened));
    const auto& opened = std::get<result::Opened>(*reopened);
    ASSERT_EQ(opened.open.page_list.size(), 4u);
    // Each page is rendered 480 pixels wide and sampled where the mark was drawn.
    for (std::uint32_t slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot + 1);
        ASSERT_TRUE(worker.client().submit(request::RenderPage{opened.document(), slot, 480}));
        auto picture = next<result::PagePicture>(worker);
        ASSERT_TRUE(picture && picture->picture);
        // Pixels per point of the displayed page. A 612-wide page gives 480/612, about 0.78, and
        // the 400-wide cropped page gives 1.2.
        const double scale = 480.0 / opened.open.page_list[slot].size.width;
        // Maps a point in page units to the RGBA pixel under it, 4 bytes per pixel, row-major from
        // the top left.
        auto pixel = [&](double x, double y) {
            const std::size_t i =
                (std::size_t(y * scale) * picture->picture->width + std::size_t(x * scale)) * 4;
            const auto& rgba = picture->picture->rgba;
            return std::array<int, 3>{rgba[i], rgba[i + 1], rgba[i + 2]};
        };
        // Green at 92/255 over white, inside; white just beside it.
        const auto inside = pixel(box.x + box.w / 2, box.y + box.h / 2);
        EXPECT_NEAR(inside[0], 196, 12);
        EXPECT_NEAR(inside[1], 234, 12);
        EXPECT_NEAR(inside[2], 212, 12);
        // The beside sample is 12 points right of the box's right edge, at (152, 85).
        const auto beside = pixel(box.x + box.w + 12, box.y + box.h / 2);
        EXPECT_GT(std::min({beside[0], beside[1], beside[2]}), 245);
    }
}

// The saved pages follow the composed plan: reordered pages, and a page
// imported from an image, with marks on it.
TEST_F(Save, PagesFollowThePlanImportedImagesIncluded) {
    // An in-memory store receives the imported image's bytes so the plan can refer to them by
    // hash.
    auto store = vdoc::blobstore::BlobStore::in_memory();
    BlockingClient worker(blob_access_from(store));
    RasterDocId document = open(worker, two_pages());
    // The grey image is 1000 by 500 pixels, a 2:1 ratio that matches the 612 by 306 point page
    // given to it below.
    auto image = testing::write_temp_file("save-grey.png", testing::grey_png(1000, 500));
    ASSERT_TRUE(
        worker.client().submit(request::Import{{document, image, *next_request_id(), 1, "source-1"}}));
    auto ready = next<result::ImportReady>(worker);
    ASSERT_TRUE(ready) << "import";
    const document::ImportedPage imported{ready->prepared.content_hash, "image", 1, 612000, 306000};
    // The new order is the image page first, then source page 2, then source page 1.
    ASSERT_TRUE(worker.client().submit(request::ApplyPagePlan{
        document,
        *next_request_id(),
        {{"import-1", 1, imported}, {"source-2", 2, std::nullopt}, {"source-1", 1, std::nullopt}}}));
    ASSERT_TRUE(next<result::PlanApplied>(worker));

    SaveContent review;
    review.annotations.push_back(
        testing::mark("h", 1, document::HighlightGeom{100, 100, 200, 50}, document::AnnoColor::Blue));
    const fs::path target = fresh_folder("plan") / "planned.pdf";
    SaveTicket ticket;
    auto answer = testing::save_and_wait(worker, document, target, review, &ticket);
    ASSERT_TRUE(answer && std::holds_alternative<result::SavePrepared>(*answer))
        << std::get<result::SaveFailed>(*answer).message;
    ASSERT_TRUE(worker.client().submit(request::PublishSave{ticket}));
    ASSERT_TRUE(next<result::SavePublished>(worker));

    auto reopened = worker.open(target, kWait);
    ASSERT_TRUE(reopened && std::holds_alternative<result::Opened>(*reopened));
    const auto& pages = std::get<result::Opened>(*reopened).open.page_list;
    ASSERT_EQ(pages.size(), 3u);
    // 306 points tall is the image page's height.
    EXPECT_DOUBLE_EQ(pages[0].size.height, 306) << "the image page first";
    // Source page 2 has /Rotate 90, so its displayed width is its 792-point height.
    EXPECT_DOUBLE_EQ(pages[1].size.width, 792) << "then the turned second page";
    // Rendering at 612 pixels wide gives one pixel per point on the 612-point image page, so the
    // pixel coordinates below are page units.
    ASSERT_TRUE(
        worker.client().submit(request::RenderPage{std::get<result::Opened>(*reopened).document(), 0, 612}));
    auto picture = next<result::PagePicture>(worker);
    ASSERT_TRUE(picture && picture->picture);
    // Reads only the red channel of the pixel at (x, y).
    auto at = [&](int x, int y) {
        return picture->picture->rgba[(std::size_t(y) * picture->picture->width + x) * 4];
    };
    // The point (20, 20) lies outside the highlight, which spans x 100 to 300 and y 100 to 150.
    EXPECT_NEAR(at(20, 20), 0x80, 8) << "grey image outside the highlight";
    // The point (200, 125) lies inside the highlight.
    EXPECT_LT(at(200, 125), 0x80 - 8) << "the blue highlight darkens the red channel over the grey";
}

// A file that opens without a password but is encrypted (an owner password
// only) is saved as a plain copy whose text and marks read back.
TEST_F(Save, AnOwnerPasswordFileSavesAsAReadableCopy) {
    // This test depends on qpdf to encrypt the file, so it is skipped when the tools are missing.
    if (!testing::have_tool("pdftotext") || !testing::have_tool("qpdf"))
        PV_SKIP_ABSENT("qpdf or pdftotext is not installed");
    // qpdf is there: a failure to encrypt is a failure, not a reason to skip.
    auto encrypted = testing::encrypt_pdf(two_pages(), "save-owner-only.pdf", testing::Cipher::Aes_256, "");
    ASSERT_TRUE(encrypted) << encrypted.error().message;
    BlockingClient worker;
    RasterDocId document = open(worker, *encrypted);
    const fs::path target = fresh_folder("owner") / "plain.pdf";
    SaveTicket ticket;
    auto answer = testing::save_and_wait(worker, document, target, testing::full_review(), &ticket);
    ASSERT_TRUE(answer && std::holds_alternative<result::SavePrepared>(*answer));
    ASSERT_TRUE(worker.client().submit(request::PublishSave{ticket}));
    ASSERT_TRUE(next<result::SavePublished>(worker));
    // If the saved copy were still encrypted, pdftotext would not read this text back.
    auto text = testing::run_command("pdftotext -enc UTF-8 '" + target.string() + "' -");
    EXPECT_NE(text.text.find("Quarterly report"), std::string::npos) << text.text;
    EXPECT_NE(text.text.find("Check the totals"), std::string::npos) << text.text;
}

}  // namespace
}  // namespace pdf_viewer::engine
