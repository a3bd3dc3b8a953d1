// The worker thread end to end: real PDFium, real files, the client API.

#include <gtest/gtest.h>

#include "engine/blocking_client.h"
#include "engine/pdfium_library.h"
#include "engine/worker_errors.h"
#include "platform/store/blob_store.h"
#include "platform/store/sha256_hex.h"
#include "tests/engine/encrypted_pdf.h"
#include "tests/engine/grey_png.h"
#include "tests/engine/image_fixtures.h"
#include "tests/engine/pdf_builder.h"

namespace pdf_viewer::engine {
namespace {

using namespace std::chrono_literals;
// One bound for every wait on the real worker, so a hung worker fails the test instead of blocking
// it.
constexpr auto kWait = 20s;

// Writes a fresh two-page file with 612 x 792 page boxes and, on the second page, the 90 that the
// rotation checks rely on; the text on each page is what the text test compares.
std::filesystem::path two_page_pdf() {
    testing::PdfRecipe recipe;
    recipe.pages = {{"0 0 612 792", 0, "First page"}, {"0 0 612 792", 90, "Rotated"}};
    return testing::write_temp_file("two-pages.pdf", testing::build_pdf(recipe));
}

// Plan tickets come from next_request_id, which can fail; on failure the test is marked failed and
// a default RequestId is returned so the caller still has a value.
RequestId plan_id() {
    auto id = next_request_id();
    EXPECT_TRUE(id);
    return id.value_or(RequestId{});
}

// Every test here needs a real PDFium; the fixture skips them when no native backend is present
// and supplies helpers that wait for one kind of answer.
class Worker : public ::testing::Test {
protected:
    void SetUp() override {
        if (native_backend() == nullptr) GTEST_SKIP() << "PDFium is not installed";
        // OpenSSL keeps error state on the thread that initialises it and
        // never frees it when that thread ends. Initialise it on this thread,
        // as the application does (its room hashes on the UI thread before
        // any PDF work), not on the worker, which ends at exit.
        (void)persist::sha256_hex(std::string_view("init"));
    }

    // Waits for the worker's answer to the Open; any answer other than Opened, or none within
    // kWait, fails the test and yields a default RasterDocId.
    RasterDocId open(BlockingClient& worker, const std::filesystem::path& path) {
        auto answer = worker.open(path, kWait);
        EXPECT_TRUE(answer && std::holds_alternative<result::Opened>(*answer));
        return answer ? std::get<result::Opened>(*answer).document() : RasterDocId{};
    }

    template <class R>
    R wait_for(BlockingClient& worker) {
        // Waits for a result of kind R; if none comes within kWait it records a failure and
        // returns a default R, so the test reaches its own asserts instead of crashing on
        // std::get.
        auto found = worker.wait_for([](const WorkerResult& r) { return std::holds_alternative<R>(r); }, kWait);
        EXPECT_TRUE(found) << "no result of the expected kind";
        return found ? std::get<R>(*found) : R{};
    }
};

TEST_F(Worker, RendersAtSteppedWidthsAndServesRepeatsFromTheCache) {
    BlockingClient worker;
    RasterDocId document = open(worker, two_page_pdf());
    // Widths 130 and 140 both fall to 120, so the second request asks for the same page at the
    // same width.
    ASSERT_TRUE(worker.client().submit(request::RenderPage{document, 0, 130}));
    auto first = wait_for<result::PagePicture>(worker);
    ASSERT_TRUE(worker.client().submit(request::RenderPage{document, 0, 140}));
    auto second = wait_for<result::PagePicture>(worker);
    ASSERT_TRUE(first.picture);
    EXPECT_EQ(first.width, 120u);
    EXPECT_EQ(first.picture->width, 120u);
    EXPECT_EQ(first.picture->height, 155u);  // 120 * 792 / 612
    // Four bytes per pixel with no row padding: 120 x 155 x 4 = 74,400 bytes.
    EXPECT_EQ(first.picture->rgba.size(), 120u * 155u * 4u);
    // Pointer equality: the cache must hand back the same shared Picture, not a fresh render with
    // equal pixels.
    EXPECT_EQ(second.picture, first.picture) << "the same page and width must come from the cache";

    // The rotated page renders landscape.
    ASSERT_TRUE(worker.client().submit(request::RenderPage{document, 1, 792}));
    auto rotated = wait_for<result::PagePicture>(worker);
    ASSERT_TRUE(rotated.picture);
    // At width 792 the quarter-turned 612 x 792 page comes out 612 tall.
    EXPECT_EQ(rotated.picture->height, 612u);
}

TEST_F(Worker, ZoomedRenderIsNotThrownAwayByTheResultLimit) {
    BlockingClient worker;
    RasterDocId document = open(worker, two_page_pdf());
    ASSERT_TRUE(worker.client().submit(request::RenderPage{document, 0, 4096}));
    // Waits on any large result rather than on PagePicture, so a failure or drop notice ends the
    // wait at once and fails the get_if check below instead of timing out.
    auto answer = worker.wait_for([](const WorkerResult& r) { return is_large_result(r); }, kWait);
    ASSERT_TRUE(answer);
    const auto* picture = std::get_if<result::PagePicture>(&*answer);
    ASSERT_NE(picture, nullptr) << "a zoomed page must arrive as a picture";
    EXPECT_EQ(picture->width, 4080u) << "the result names the requested bucket";
    EXPECT_EQ(picture->picture->width, 2545u);
    // 33,554,432 bytes is 32 MiB; the zoomed picture must fit within it.
    EXPECT_LE(picture->picture->rgba.size(), 33'554'432u);
}

TEST_F(Worker, TextBoxesFollowThePageRotation) {
    BlockingClient worker;
    RasterDocId document = open(worker, two_page_pdf());
    // Both requests go out at once, so the two answers can come back in either order.
    for (std::uint32_t slot : {0u, 1u}) ASSERT_TRUE(worker.client().submit(request::ExtractText{document, slot}));
    auto upright = wait_for<result::PageText>(worker);
    auto rotated = wait_for<result::PageText>(worker);
    ASSERT_TRUE(upright.text && rotated.text);
    // Puts slot 0's answer into upright whatever the arrival order.
    if (upright.slot == 1) std::swap(upright, rotated);
    EXPECT_EQ(upright.text->text, "First page");
    EXPECT_EQ(rotated.text->text, "Rotated");
    // "First page" has 10 characters, one entry each.
    ASSERT_EQ(upright.text->chars.size(), 10u);
    EXPECT_EQ(upright.text->chars[6].offset, 6u);
    // Index 6 is the 'p' after "First ", and its offset into the text is also 6.
    EXPECT_EQ(upright.text->chars[6].code_point, U'p');

    // Drawn at user (72, 700): upright that is 72 from the left and just under
    // 92 from the top; turned a quarter clockwise it sits near the top right.
    const TextChar& a = upright.text->chars[0];
    EXPECT_NEAR(a.x, 72, 3);
    // a.y + a.height is the bottom of the glyph, expected within 8 of 97.
    EXPECT_NEAR(a.y + a.height, 92 + 5, 8);
    const TextChar& r = rotated.text->chars[0];
    EXPECT_GT(r.x, 680);
    // The glyph's right edge stays inside the 792-wide turned page.
    EXPECT_LT(r.x + r.width, 792);
    EXPECT_NEAR(r.y, 72, 3);
    EXPECT_GT(r.width, r.height) << "a glyph on its side is wider than tall";
}

TEST_F(Worker, ReleasedDocumentsAnswerWithNoLongerActive) {
    BlockingClient worker;
    RasterDocId first = open(worker, two_page_pdf());
    RasterDocId second = open(worker, two_page_pdf());
    // Only the second document is kept, so requests for the first are answered with
    // kDocumentNotActive instead of being served.
    ASSERT_TRUE(worker.client().submit(request::KeepDocument{second}));
    ASSERT_TRUE(worker.client().submit(request::RenderPage{first, 0, 960}));
    auto failed = wait_for<result::RenderFailed>(worker);
    EXPECT_EQ(failed.document, first);
    EXPECT_EQ(failed.message, kDocumentNotActive);
    ASSERT_TRUE(worker.client().submit(request::ExtractText{first, 0}));
    EXPECT_EQ(wait_for<result::TextFailed>(worker).message, kDocumentNotActive);
}

TEST_F(Worker, ClosedClientIsRefusedAndGetsNothing) {
    BlockingClient worker;
    auto id = next_request_id();
    ASSERT_TRUE(id);
    ASSERT_TRUE(worker.client().submit(request::Open{two_page_pdf(), *id}));
    worker.client().close();
    // raster_doc_of derives the document id from the Open's request id, so a render can be
    // addressed before the Open is answered.
    auto refused = worker.client().submit(request::RenderPage{raster_doc_of(*id), 0, 960});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, kWorkerStopped);
    // For 300 ms no result of any kind may arrive, not even the answer to the Open sent before
    // close.
    EXPECT_FALSE(worker.wait_for([](const WorkerResult&) { return true; }, 300ms));
}

TEST_F(Worker, PagePlansReorderPagesAndLoadImportedContentByHash) {
    auto store = vdoc::blobstore::BlobStore::in_memory();
    // The worker reads and writes this in-memory store, so the test can check what an import
    // stored.
    BlockingClient worker(blob_access_from(store));
    RasterDocId document = open(worker, two_page_pdf());

    auto image = testing::write_temp_file("wide.png", testing::grey_png(1000, 500));
    auto import_id = next_request_id();
    ASSERT_TRUE(worker.client().submit(request::Import{{document, image, *import_id, 1, "source-1"}}));
    auto ready = wait_for<result::ImportReady>(worker);
    EXPECT_EQ(ready.request.request_id, *import_id);
    EXPECT_EQ(ready.prepared.content_kind, "image");
    ASSERT_EQ(ready.prepared.page_sizes.size(), 1u);
    // A 1000 x 500 image placed 612 wide comes out 612 x 500 / 1000 = 306 tall.
    EXPECT_DOUBLE_EQ(ready.prepared.page_sizes[0].height, 306);
    EXPECT_EQ(store->state(ready.prepared.content_hash), vdoc::blobstore::kPresent);

    // The same 612 x 306 page size, given as 612000 and 306000.
    document::ImportedPage imported{ready.prepared.content_hash, "image", 1, 612000, 306000};
    document::ImportedPage beyond = imported;
    beyond.page = 2;
    // New order: source page 2, imported page 1, source page 1, and an imported page 2 that the
    // image does not have.
    std::vector<document::PagePlanEntry> plan{{"source-2", 2, std::nullopt},
                                              {"import-1", 1, imported},
                                              {"source-1", 1, std::nullopt},
                                              {"import-2", 2, beyond}};
    ASSERT_TRUE(worker.client().submit(request::ApplyPagePlan{document, plan_id(), plan}));
    auto applied = wait_for<result::PlanApplied>(worker);
    ASSERT_EQ(applied.pages.size(), 4u);
    ASSERT_TRUE(applied.pages[0] && applied.pages[1] && applied.pages[2]);
    // 792 wide because source page 2 is the one turned a quarter.
    EXPECT_EQ(applied.pages[0]->size.width, 792) << "source page 2 is the rotated one";
    EXPECT_DOUBLE_EQ(applied.pages[1]->size.height, 306);
    EXPECT_FALSE(applied.pages[3]) << "an image has only page 1";

    // Slot 1 now holds the imported image.
    ASSERT_TRUE(worker.client().submit(request::RenderPage{document, 1, 600}));
    auto picture = wait_for<result::PagePicture>(worker);
    ASSERT_TRUE(picture.picture);
    // The 612 x 306 page is twice as wide as tall, so at width 600 it is 300 tall.
    EXPECT_EQ(picture.picture->height, 300u);
    // The grey image covers the whole page: a pixel in the middle is grey.
    std::size_t middle = (150u * 600u + 300u) * 4u;
    EXPECT_NEAR(picture.picture->rgba[middle], 0x80, 8);

    // Source page 9 does not exist in a two-page file, so the plan fails with
    // kPlanNeedsMissingSource.
    std::vector<document::PagePlanEntry> impossible{{"source-9", 9, std::nullopt}};
    ASSERT_TRUE(worker.client().submit(request::ApplyPagePlan{document, plan_id(), impossible}));
    EXPECT_EQ(wait_for<result::PlanFailed>(worker).message, kPlanNeedsMissingSource);
}

TEST_F(Worker, ImportFailuresCarryTheirMessages) {
    auto store = vdoc::blobstore::BlobStore::in_memory();
    BlockingClient worker(blob_access_from(store));
    RasterDocId document = open(worker, two_page_pdf());
    // A readable PDF built from an empty recipe; the truncated case keeps only its first 40 bytes
    // plus four stray bytes.
    std::string pdf = testing::build_pdf({});
    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
    };
    const std::vector<Case> cases{
        {"empty.pdf", "", "the import file is empty"},
        {"notes.png", "just text", "decoding the image: not a PNG or JPEG image"},
        {"huge.jpg", testing::with_declared_size(testing::grey_jpeg(16, 16, testing::JpegMode::Progressive), 60000, 60000),
         "decoding the image: the image is 60000 x 60000 pixels; images up to 100000000 pixels are accepted"},
        {"truncated.pdf", pdf.substr(0, 40) + std::string(4, '\x89'), "the file is not a readable PDF"},
    };
    for (const auto& c : cases) {
        auto path = testing::write_temp_file(c.name, c.bytes);
        // Every case reuses RequestId{1}, which works because each failure is awaited before the
        // next import is sent.
        ASSERT_TRUE(worker.client().submit(request::Import{{document, path, RequestId{1}, 0, std::nullopt}}));
        EXPECT_EQ(wait_for<result::ImportFailed>(worker).message, c.message) << c.name;
    }
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        // The hash is computed in a throwaway store, so computing it does not put the bytes into
        // the store being checked.
        auto hash = vdoc::blobstore::BlobStore::in_memory()->put(bytes);
        ASSERT_TRUE(hash);
        EXPECT_EQ(store->state(*hash), vdoc::blobstore::kAbsent) << c.name << ": failed imports store nothing";
    }
}

// A member's image that the importer's check would have refused can still
// arrive through the room (an older build, a hostile member): its page keeps
// its place as an unreadable page instead of waiting for content forever.
TEST_F(Worker, ImageOverThePixelCapInAPlanIsAnUnreadablePage) {
    auto store = vdoc::blobstore::BlobStore::in_memory();
    BlockingClient worker(blob_access_from(store));
    RasterDocId document = open(worker, two_page_pdf());
    const std::string hostile =
        testing::with_declared_size(testing::grey_jpeg(16, 16, testing::JpegMode::Progressive), 60000, 60000);
    // Goes straight into the store, so the importer's pixel check never sees it.
    auto hash = store->put(std::vector<std::uint8_t>(hostile.begin(), hostile.end()));
    ASSERT_TRUE(hash);
    const document::ImportedPage imported{*hash, "image", 1, 612000, 612000};
    ASSERT_TRUE(worker.client().submit(request::ApplyPagePlan{
        document, plan_id(), {{"source-1", 1, std::nullopt}, {"import-1", 1, imported}}}));
    auto applied = wait_for<result::PlanApplied>(worker);
    ASSERT_EQ(applied.pages.size(), 2u);
    ASSERT_TRUE(applied.pages[1]) << "the page must not wait for content it already has";
    EXPECT_TRUE(applied.pages[1]->unreadable);
    ASSERT_TRUE(worker.client().submit(request::RenderPage{document, 1, 600}));
    auto render = wait_for<result::RenderFailed>(worker);
    // The unreadable slot renders to a failure rather than a picture.
    EXPECT_EQ(render.slot, 1u);
}

// Each composition is answered under its own ticket, so a client that sent a
// newer plan while an older one ran can tell the answers apart; a plan still
// waiting in the lane when a newer one comes is dropped without an answer.
TEST_F(Worker, PlanResultsCarryTheTicketOfTheirPlan) {
    BlockingClient worker;
    RasterDocId document = open(worker, two_page_pdf());
    const std::vector<document::PagePlanEntry> swapped{{"source-2", 2, std::nullopt},
                                                       {"source-1", 1, std::nullopt}};
    const std::vector<document::PagePlanEntry> single{{"source-1", 1, std::nullopt}};
    const std::vector<document::PagePlanEntry> impossible{{"source-9", 9, std::nullopt}};

    // Both sent before anything is drained: the worker may be running the
    // first when the second arrives, or the second may replace it.
    const RequestId first = plan_id(), second = plan_id();
    ASSERT_TRUE(worker.client().submit(request::ApplyPagePlan{document, first, swapped}));
    ASSERT_TRUE(worker.client().submit(request::ApplyPagePlan{document, second, single}));
    // Matches on the ticket, so an answer to the first plan is passed over here.
    auto latest = worker.wait_for(
        [&](const WorkerResult& r) {
            const auto* applied = std::get_if<result::PlanApplied>(&r);
            return applied && applied->plan_id == second;
        },
        kWait);
    ASSERT_TRUE(latest) << "the newest plan must be answered under its own ticket";
    EXPECT_EQ(std::get<result::PlanApplied>(*latest).pages.size(), 1u);
    // Only a short wait: the first plan may have been replaced before it ran and then never gets
    // an answer.
    auto older = worker.wait_for(
        [&](const WorkerResult& r) {
            const auto* applied = std::get_if<result::PlanApplied>(&r);
            return applied && applied->plan_id == first;
        },
        300ms);
    // The older answer is checked only when it came; if it did, it must describe its own plan, not
    // the newer one.
    if (older) {
        EXPECT_EQ(std::get<result::PlanApplied>(*older).pages.size(), 2u) << "the older plan's own answer";
    }

    const RequestId refused = plan_id();
    ASSERT_TRUE(worker.client().submit(request::ApplyPagePlan{document, refused, impossible}));
    auto failed = wait_for<result::PlanFailed>(worker);
    EXPECT_EQ(failed.plan_id, refused);
    EXPECT_EQ(failed.document, document);

    const RequestId gone = plan_id();
    // Document 999999 was never opened; the plan fails with kDocumentNotActive and still carries
    // its own ticket.
    ASSERT_TRUE(worker.client().submit(request::ApplyPagePlan{RasterDocId{999'999}, gone, single}));
    auto inactive = wait_for<result::PlanFailed>(worker);
    EXPECT_EQ(inactive.plan_id, gone);
    EXPECT_EQ(inactive.message, kDocumentNotActive);
}

// A damaged page keeps its place: no picture and no text for it, its
// neighbours render, and a page plan carries its mark to wherever it moves.
TEST_F(Worker, UnreadablePageHasNoPictureNoTextAndKeepsItsMarkThroughPlans) {
    testing::PdfRecipe recipe;
    recipe.pages = {{"0 0 612 792", 0, "Readable"}, {}, {"0 0 612 792", 0, "Also readable"}};
    // The middle page stays at its default fields and is marked damaged.
    recipe.pages[1].damaged = true;
    BlockingClient worker;
    RasterDocId document = open(worker, testing::write_pdf("one-damaged.pdf", recipe));

    ASSERT_TRUE(worker.client().submit(request::RenderPage{document, 1, 600}));
    auto no_picture = wait_for<result::RenderFailed>(worker);
    EXPECT_EQ(no_picture.slot, 1u);
    EXPECT_EQ(no_picture.message, "") << "an unreadable page simply has no picture";
    ASSERT_TRUE(worker.client().submit(request::ExtractText{document, 1}));
    // Text for the damaged page succeeds with empty text, while its render fails.
    auto no_text = wait_for<result::PageText>(worker);
    ASSERT_TRUE(no_text.text);
    EXPECT_EQ(no_text.text->text, "");
    ASSERT_TRUE(worker.client().submit(request::RenderPage{document, 2, 600}));
    EXPECT_TRUE(wait_for<result::PagePicture>(worker).picture);

    const std::vector<document::PagePlanEntry> moved{
        {"source-2", 2, std::nullopt}, {"source-3", 3, std::nullopt}, {"source-1", 1, std::nullopt}};
    ASSERT_TRUE(worker.client().submit(request::ApplyPagePlan{document, plan_id(), moved}));
    auto applied = wait_for<result::PlanApplied>(worker);
    ASSERT_EQ(applied.pages.size(), 3u);
    ASSERT_TRUE(applied.pages[0] && applied.pages[1] && applied.pages[2]);
    // The unreadable mark moved with the page to slot 0, and the other two stay readable.
    EXPECT_TRUE(applied.pages[0]->unreadable);
    EXPECT_FALSE(applied.pages[1]->unreadable);
    EXPECT_FALSE(applied.pages[2]->unreadable);
    ASSERT_TRUE(worker.client().submit(request::RenderPage{document, 0, 600}));
    // Slot 0 now holds the damaged page, so its render fails.
    EXPECT_EQ(wait_for<result::RenderFailed>(worker).slot, 0u);
}

TEST_F(Worker, OpenFailuresCarryTheirKind) {
    BlockingClient worker;
    auto plain = two_page_pdf();
    auto locked =
        testing::encrypt_pdf(plain, "two-pages-locked.pdf", testing::Cipher::Aes_128, "user-secret");
    ASSERT_TRUE(locked) << locked.error().message;
    struct Case {
        std::filesystem::path path;
        OpenErrorKind kind;
    };
    // A missing path gives Unreadable and the locked file gives NeedsPassword; both go through the
    // same worker one after the other.
    for (const Case& c : {Case{"/nonexistent/gone.pdf", OpenErrorKind::Unreadable},
                          Case{*locked, OpenErrorKind::NeedsPassword}}) {
        auto answer = worker.open(c.path, kWait);
        ASSERT_TRUE(answer && std::holds_alternative<result::OpenFailed>(*answer)) << c.path;
        EXPECT_EQ(std::get<result::OpenFailed>(*answer).kind, c.kind) << c.path;
    }
}

}  // namespace
}  // namespace pdf_viewer::engine
