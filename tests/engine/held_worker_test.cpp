// The worker's jobs run one at a time by the test, so a plan change can be
// placed exactly where a busy worker would meet it: between a render and its
// drain, or before a save submitted under the older plan. Real queues, real
// jobs, real PDFium; only the thread is the test's.

#include <gtest/gtest.h>

#include "engine/blocking_client.h"
#include "engine/pdfium_library.h"
#include "engine/worker_jobs.h"
#include "platform/store/sha256_hex.h"
#include "tests/engine/pdf_builder.h"
#include "tests/engine/save_support.h"

namespace pdf_viewer::engine {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The worker's queues and jobs for one client, stepped by hand.
class HeldWorker {
  public:
    void submit(Request request) { ASSERT_TRUE(m_queues.submit(m_client, std::move(request))); }
    // Takes the next job in the worker's own order, without running it.
    Job take() {
        auto job = m_queues.take_next();
        EXPECT_TRUE(job) << "no job queued";
        return job ? std::move(*job) : Job{m_client, CloseClient{}};
    }
    void run(Job job) {
        if (auto result = m_jobs.run(job, m_blobs)) m_queues.post(m_client, std::move(*result));
    }
    // Runs every queued job in the worker's order.
    void run_all() {
        while (auto job = m_queues.take_next()) run(std::move(*job));
    }
    std::vector<WorkerResult> drain() { return m_queues.drain(m_client); }

  private:
    ClientId m_client{1};
    BlobAccess m_blobs;
    WorkerQueues m_queues;
    WorkerJobs m_jobs;
};

template <class R>
const R* find_result(const std::vector<WorkerResult>& results) {
    for (const auto& r : results)
        if (const auto* found = std::get_if<R>(&r)) return found;
    return nullptr;
}

RequestId new_id() {
    auto id = next_request_id();
    EXPECT_TRUE(id);
    return id.value_or(RequestId{});
}

const std::vector<document::PagePlanEntry> kFileOrder{{"source-1", 1, std::nullopt}, {"source-2", 2, std::nullopt}};
const std::vector<document::PagePlanEntry> kSwapped{{"source-2", 2, std::nullopt}, {"source-1", 1, std::nullopt}};

class HeldWorkerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (native_backend() == nullptr) GTEST_SKIP() << "PDFium is not installed";
        (void)persist::sha256_hex(std::string_view("init"));
        // Page 1 is portrait, page 2 landscape: a picture's shape says which
        // page it shows, and so does its text.
        testing::PdfRecipe recipe;
        recipe.pages = {{"0 0 612 792", 0, "Quarterly report"}, {"0 0 792 612", 0, "Appendix"}};
        const fs::path path = testing::write_pdf("held-worker.pdf", recipe);
        const RequestId open = new_id();
        m_worker.submit(request::Open{path, open});
        m_worker.run_all();
        const auto opened = m_worker.drain();
        ASSERT_TRUE(find_result<result::Opened>(opened));
        m_document = raster_doc_of(open);
    }

    HeldWorker m_worker;
    RasterDocId m_document;
};

// A render that was running when the plan changed is drained after the
// plan's answer (small results come first): it must say it was made under
// the older plan, so the client does not file the old page under the new
// order.
TEST_F(HeldWorkerTest, ResultsMadeBeforeAPlanChangeNameTheOlderPlan) {
    const RequestId swap = new_id();
    m_worker.submit(request::RenderPage{m_document, 0, 240});
    m_worker.submit(request::ExtractText{m_document, 0});
    Job render = m_worker.take();
    Job text = m_worker.take();
    m_worker.submit(request::ApplyPagePlan{m_document, swap, kSwapped});
    m_worker.run(std::move(render));  // busy with these when the plan arrives
    m_worker.run(std::move(text));
    m_worker.run_all();
    m_worker.submit(request::RenderPage{m_document, 0, 480});
    m_worker.submit(request::ExtractText{m_document, 1});
    m_worker.run_all();

    // One drain: the plan's answer first, then the pages in the order made.
    const auto results = m_worker.drain();
    ASSERT_TRUE(std::holds_alternative<result::PlanApplied>(results.front()));
    EXPECT_EQ(std::get<result::PlanApplied>(results.front()).plan_id, swap);
    std::vector<const result::PagePicture*> pictures;
    std::vector<const result::PageText*> texts;
    for (const auto& r : results) {
        if (const auto* p = std::get_if<result::PagePicture>(&r)) pictures.push_back(p);
        if (const auto* t = std::get_if<result::PageText>(&r)) texts.push_back(t);
    }
    ASSERT_EQ(pictures.size(), 2u);
    ASSERT_EQ(texts.size(), 2u);

    // Made under the file's own order: slot 0 was the portrait page then.
    EXPECT_EQ(pictures[0]->plan, RequestId{});
    ASSERT_TRUE(pictures[0]->picture);
    EXPECT_GT(pictures[0]->picture->height, pictures[0]->picture->width);
    EXPECT_EQ(texts[0]->plan, RequestId{});
    ASSERT_TRUE(texts[0]->text);
    EXPECT_NE(texts[0]->text->text.find("Quarterly"), std::string::npos);

    // Made under the swapped plan: slot 0 is the landscape page now.
    EXPECT_EQ(pictures[1]->plan, swap);
    ASSERT_TRUE(pictures[1]->picture);
    EXPECT_LT(pictures[1]->picture->height, pictures[1]->picture->width);
    EXPECT_EQ(texts[1]->plan, swap);
    ASSERT_TRUE(texts[1]->text);
    EXPECT_NE(texts[1]->text->text.find("Quarterly"), std::string::npos) << "slot 1 holds page 1 now";
}

// The worker takes a queued plan before a queued save; the save's marks
// carry page numbers from the plan it was submitted with, and it must
// flatten that plan.
TEST_F(HeldWorkerTest, ASaveFlattensThePlanItWasSubmittedWith) {
    const fs::path folder = fs::temp_directory_path() / fmt::format("pv-held-save-{}", ::getpid());
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path target = folder / "saved.pdf";
    const document::HighlightGeom box{40, 60, 100, 50};
    SaveContent review;
    review.annotations.push_back(testing::mark("h1", 1, box, document::AnnoColor::Green));
    const SaveTicket ticket{new_id(), m_document, target, std::make_shared<const SaveContent>(review), kFileOrder};
    m_worker.submit(request::Save{ticket});
    m_worker.submit(request::ApplyPagePlan{m_document, new_id(), kSwapped});
    m_worker.run_all();
    m_worker.submit(request::PublishSave{ticket});
    m_worker.run_all();
    const auto results = m_worker.drain();
    ASSERT_TRUE(find_result<result::PlanApplied>(results));
    if (const auto* failed = find_result<result::SaveFailed>(results)) FAIL() << failed->message;
    ASSERT_TRUE(find_result<result::SavePublished>(results));

    // Read back by the real worker: page 1 is the portrait page, marked.
    BlockingClient reader;
    auto reopened = reader.open(target, 30s);
    ASSERT_TRUE(reopened && std::holds_alternative<result::Opened>(*reopened));
    const auto& opened = std::get<result::Opened>(*reopened);
    ASSERT_EQ(opened.open.page_list.size(), 2u);
    EXPECT_EQ(opened.open.page_list[0].size.width, 612) << "page 1 of the plan the save was made under";
    ASSERT_TRUE(reader.client().submit(request::RenderPage{opened.document(), 0, 612}));
    auto picture = reader.wait_for([](const WorkerResult& r) { return std::holds_alternative<result::PagePicture>(r); },
                                   30s);
    ASSERT_TRUE(picture);
    const Picture& page = *std::get<result::PagePicture>(*picture).picture;
    const double scale = page.width / 612.0;
    const auto& rgba = page.rgba;
    const std::size_t inside =
        (std::size_t((box.y + box.h / 2) * scale) * page.width + std::size_t((box.x + box.w / 2) * scale)) * 4;
    EXPECT_LT(rgba[inside], 220) << "the green mark is on page 1";
    EXPECT_GT(rgba[inside + 1], rgba[inside]);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace pdf_viewer::engine
