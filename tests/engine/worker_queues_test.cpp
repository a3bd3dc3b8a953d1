/*
 * Exercises WorkerQueues on its own, with no worker thread: each test submits requests and posts
 * results by hand, then pulls jobs with take_next and results with drain to see what the queues
 * keep, replace, drop or refuse. On the request side the tests expect per-client purging,
 * deduplication of render jobs by normalised width, a bound on queued jobs and a fixed service
 * order across kinds. On the result side they expect a per-client gate on undrained small results
 * and a byte budget on pictures. close, shut_down and set_start_error change what every later call
 * gets back.
 */
#include <gtest/gtest.h>

#include "engine/worker_errors.h"
#include "engine/worker_queues.h"

namespace pdf_viewer::engine {
namespace {

// Two distinct clients, so a test can show that a purge, gate or close touches only one of them;
// kDoc and kPlan are fixed ids shared by all requests.
constexpr ClientId kClient{7};
constexpr ClientId kOther{8};
constexpr RasterDocId kDoc{100};
constexpr RequestId kPlan{50};

// Builds a PagePicture of a chosen byte size so tests can fill the picture budget exactly: the
// picture is 1 pixel wide and bytes/4 tall, so bytes=16 gives a 1 x 4 RGBA picture. The width
// argument is only the width recorded in the result.
result::PagePicture picture_result(std::uint32_t slot, std::size_t bytes, std::uint32_t width = 96) {
    auto picture = std::make_shared<Picture>();
    picture->width = 1;
    picture->height = static_cast<std::uint32_t>(bytes / 4);
    picture->rgba.resize(bytes);
    return {kDoc, slot, width, std::move(picture), RequestId{}};
}

// Gives the error message, or an empty string on success, so EXPECT_EQ can compare against the
// named error constants and print the message when it differs.
std::string error_of(const base::Status& status) { return status ? std::string() : status.error().message; }

// Kinds of the jobs in service order, by their variant index.
std::vector<std::size_t> take_all(WorkerQueues& queues) {
    // take_next removes each job it returns, so this empties the queues and a second call on the
    // same queues returns an empty vector.
    std::vector<std::size_t> kinds;
    while (auto job = queues.take_next()) kinds.push_back(job->work.index());
    return kinds;
}

// Maps a type to its position in a std::variant at compile time, so expectations can name job
// kinds by type rather than by raw index.
template <class T, class Variant>
struct IndexOf;
template <class T, class... Ts>
struct IndexOf<T, std::variant<Ts...>> {
    // Scans a pack of flags: for variant<A, B, C> and T = B the array is {false, true, false} and
    // the value is 1. A type not in the variant yields sizeof...(Ts), one past the last index,
    // which no job's index() can match.
    static constexpr std::size_t value = [] {
        constexpr bool matches[] = {std::is_same_v<T, Ts>...};
        for (std::size_t i = 0; i < sizeof...(Ts); ++i)
            if (matches[i]) return i;
        return sizeof...(Ts);
    }();
};
// Takes the variant type from Job::work itself, so reordering Job's alternatives keeps these
// expectations in step.
template <class T>
constexpr std::size_t kind_of = IndexOf<T, decltype(Job::work)>::value;

TEST(WorkerQueues, SecondOpenReplacesThePendingOneAndAnswersItAsSuperseded) {
    WorkerQueues queues;
    ASSERT_TRUE(queues.submit(kClient, request::Open{"/a.pdf", RequestId{1}}));
    ASSERT_TRUE(queues.submit(kClient, request::Open{"/b.pdf", RequestId{2}}));
    // The replaced Open is still answered: drain returns it as a SupersededOpen carrying its own
    // path and request id, while only the newer Open stays queued.
    auto results = queues.drain(kClient);
    ASSERT_EQ(results.size(), 1u);
    const auto& superseded = std::get<result::SupersededOpen>(results[0]);
    EXPECT_EQ(superseded.open.request_id, RequestId{1});
    EXPECT_EQ(superseded.open.path, "/a.pdf");

    auto job = queues.take_next();
    ASSERT_TRUE(job);
    EXPECT_EQ(std::get<request::Open>(job->work).request_id, RequestId{2});
    EXPECT_FALSE(queues.take_next());
}

TEST(WorkerQueues, RenderQueueIsBoundedAndDeduplicatesNormalisedWidths) {
    WorkerQueues queues;
    // Fills the render queue with kMaxQueuedJobs distinct slots, all at width 130.
    for (std::uint32_t slot = 0; slot < WorkerQueues::kMaxQueuedJobs; ++slot)
        ASSERT_TRUE(queues.submit(kClient, request::RenderPage{kDoc, slot, 130})) << slot;
    // 140 normalises to 120 like 130: the same job, accepted without adding.
    EXPECT_TRUE(queues.submit(kClient, request::RenderPage{kDoc, 0, 140}));
    // A new slot on a full queue is refused with kWorkerQueueFull; no older job is evicted to make
    // room.
    EXPECT_EQ(error_of(queues.submit(kClient, request::RenderPage{kDoc, 40, 130})), kWorkerQueueFull);

    std::vector<std::uint32_t> widths;
    while (auto job = queues.take_next()) widths.push_back(std::get<request::RenderPage>(job->work).width);
    EXPECT_EQ(widths.size(), WorkerQueues::kMaxQueuedJobs);
    // The stored width is the normalised 120, not the requested 130.
    EXPECT_EQ(widths.front(), 120u);
}

TEST(WorkerQueues, RenderWidthsAreNormalisedOnSubmission) {
    WorkerQueues queues;
    // Slot equals width, so no two of these jobs are duplicates.
    for (std::uint32_t width : {10u, 100u, 5000u, 143u})
        ASSERT_TRUE(queues.submit(kClient, request::RenderPage{kDoc, width, width}));
    std::vector<std::uint32_t> widths;
    while (auto job = queues.take_next()) widths.push_back(std::get<request::RenderPage>(job->work).width);
    // The queue turns 10 and 100 into 96, 143 into 120, and caps 5000 at 4096.
    EXPECT_EQ(widths, (std::vector<std::uint32_t>{96, 96, 4096, 120}));
}

TEST(WorkerQueues, ServiceOrderFollowsLanePriorityAndAlternatesRenderAndText) {
    WorkerQueues queues;
    // kOther queues one request of each kind and is then closed, so none of its work reaches the
    // worker except its CloseClient teardown.
    ASSERT_TRUE(queues.submit(kOther, request::Import{}));
    ASSERT_TRUE(queues.submit(kOther, request::Save{}));
    ASSERT_TRUE(queues.submit(kOther, request::ApplyPagePlan{kDoc, kPlan, {}}));
    ASSERT_TRUE(queues.submit(kOther, request::Open{"/x.pdf", RequestId{3}}));
    ASSERT_TRUE(queues.submit(kOther, request::KeepDocument{kDoc}));
    queues.close(kOther);  // drops kOther's queued work, queues its teardown
    ASSERT_TRUE(queues.submit(kClient, request::Import{}));
    ASSERT_TRUE(queues.submit(kClient, request::Save{}));
    ASSERT_TRUE(queues.submit(kClient, request::ApplyPagePlan{kDoc, kPlan, {}}));
    ASSERT_TRUE(queues.submit(kClient, request::RenderPage{kDoc, 0, 960}));
    ASSERT_TRUE(queues.submit(kClient, request::RenderPage{kDoc, 1, 960}));
    ASSERT_TRUE(queues.submit(kClient, request::RenderPage{kDoc, 2, 960}));
    ASSERT_TRUE(queues.submit(kClient, request::ExtractText{kDoc, 0}));
    ASSERT_TRUE(queues.submit(kClient, request::CancelOpen{RequestId{4}}));

    // The teardown runs first, then CancelOpen, the plan, Save and Import; the page work comes
    // last, with render and text taking turns until text runs out and the remaining renders
    // follow.
    EXPECT_EQ(take_all(queues),
              (std::vector<std::size_t>{kind_of<CloseClient>, kind_of<request::CancelOpen>,
                                        kind_of<request::ApplyPagePlan>, kind_of<request::Save>,
                                        kind_of<request::Import>, kind_of<request::RenderPage>,
                                        kind_of<request::ExtractText>, kind_of<request::RenderPage>,
                                        kind_of<request::RenderPage>}));
}

TEST(WorkerQueues, OpenAndPagePlanPurgeTheClientsPageJobsOnly) {
    WorkerQueues queues;
    ASSERT_TRUE(queues.submit(kClient, request::RenderPage{kDoc, 0, 960}));
    ASSERT_TRUE(queues.submit(kClient, request::ExtractText{kDoc, 0}));
    ASSERT_TRUE(queues.submit(kOther, request::RenderPage{kDoc, 0, 960}));
    ASSERT_TRUE(queues.submit(kClient, request::ApplyPagePlan{kDoc, kPlan, {}}));
    ASSERT_TRUE(queues.submit(kClient, request::RenderPage{kDoc, 1, 960}));
    ASSERT_TRUE(queues.submit(kClient, request::Open{"/new.pdf", RequestId{9}}));

    std::vector<std::pair<ClientId, std::size_t>> jobs;
    while (auto job = queues.take_next()) jobs.emplace_back(job->client, job->work.index());
    // The Open removed the pending plan and the render queued after it.
    EXPECT_EQ(jobs, (std::vector<std::pair<ClientId, std::size_t>>{{kClient, kind_of<request::Open>},
                                                                   {kOther, kind_of<request::RenderPage>}}));
}

TEST(WorkerQueues, ClientThatNeverDrainsIsGatedButKeepsRendering) {
    WorkerQueues queues;
    // Posts exactly kSmallResultGate small results without draining, which is enough to close this
    // client's gate.
    for (std::uint64_t id = 1; id <= WorkerQueues::kSmallResultGate; ++id)
        queues.post(kClient, result::OpenFailed{RequestId{id}, "bad"});
    EXPECT_EQ(error_of(queues.submit(kClient, request::Open{"/a.pdf", RequestId{99}})), kWorkerQueueFull);
    EXPECT_EQ(error_of(queues.submit(kClient, request::Save{})), kWorkerQueueFull);
    EXPECT_EQ(error_of(queues.submit(kClient, request::Import{})), kWorkerQueueFull);
    // Render and plan requests still pass a closed gate; Open, Save and Import above do not.
    EXPECT_TRUE(queues.submit(kClient, request::RenderPage{kDoc, 0, 960}));
    EXPECT_TRUE(queues.submit(kClient, request::ApplyPagePlan{kDoc, kPlan, {}}));
    EXPECT_TRUE(queues.submit(kOther, request::Open{"/a.pdf", RequestId{100}})) << "the gate is per client";

    // Pictures keep flowing; only the newest 64 stay, and each one dropped is announced.
    for (std::uint32_t slot = 0; slot < 70; ++slot) queues.post(kClient, picture_result(slot, 16));
    auto results = queues.drain(kClient);
    // 70 pictures posted minus the 64 kept gives the 6 drop notices, which sit after the gated
    // small results and before the kept pictures.
    ASSERT_EQ(results.size(), WorkerQueues::kSmallResultGate + 6 + WorkerQueues::kMaxLargeResults);
    for (std::uint32_t slot = 0; slot < 6; ++slot)
        EXPECT_EQ(std::get<result::ResultDropped>(results[WorkerQueues::kSmallResultGate + slot]).slot, slot);
    EXPECT_EQ(std::get<result::PagePicture>(results[WorkerQueues::kSmallResultGate + 6]).slot, 6u);
    EXPECT_EQ(std::get<result::PagePicture>(results.back()).slot, 69u);
    // drain handed over every held result, so the same client's Open is accepted again.
    EXPECT_TRUE(queues.submit(kClient, request::Open{"/a.pdf", RequestId{101}})) << "draining lifts the gate";
}

TEST(WorkerQueues, LargeResultsAreBoundedInBytesAndReplaceTheSameQuestion) {
    WorkerQueues queues;
    // 12 << 20 is 12,582,912 bytes, so three of these already fill 36 MiB.
    const std::size_t twelve_mib = 12u << 20;
    queues.post(kClient, picture_result(0, twelve_mib));
    queues.post(kClient, picture_result(1, twelve_mib));
    queues.post(kClient, picture_result(0, 1024));  // answers slot 0 again: replaces the first
    // Only held pictures count: 12 MiB for slot 1 plus 1024 bytes for the new slot 0; the first
    // slot 0 picture no longer counts.
    EXPECT_EQ(queues.large_result_bytes(), twelve_mib + 1024);
    queues.post(kClient, picture_result(2, twelve_mib));
    queues.post(kClient, picture_result(3, twelve_mib));  // 36 MiB would not fit: slot 1 goes
    // Held now are slot 0 (1024 bytes), slot 2 and slot 3; slot 1 went because the repost of slot
    // 0 made it the oldest.
    EXPECT_EQ(queues.large_result_bytes(), 2 * twelve_mib + 1024);

    // A picture bigger than the whole budget is never held: it becomes a RenderFailed with
    // kPictureTooLarge and adds nothing to the byte count.
    queues.post(kClient, picture_result(4, WorkerQueues::kMaxLargeResultBytes + 4));
    auto results = queues.drain(kClient);
    ASSERT_EQ(results.size(), 5u);
    // The client learns that slot 1's picture was dropped, so it can ask again.
    const auto& dropped = std::get<result::ResultDropped>(results[0]);
    EXPECT_EQ(dropped.slot, 1u);
    // The notice keeps the width as well as the slot, so the client can repeat the exact request.
    EXPECT_TRUE(dropped.width.has_value());
    EXPECT_EQ(std::get<result::PagePicture>(results[1]).slot, 0u);
    EXPECT_EQ(std::get<result::PagePicture>(results[2]).slot, 2u);
    EXPECT_EQ(std::get<result::PagePicture>(results[3]).slot, 3u);
    const auto& too_large = std::get<result::RenderFailed>(results[4]);
    EXPECT_EQ(too_large.slot, 4u);
    EXPECT_EQ(too_large.message, kPictureTooLarge);
    // Draining hands the pictures over, so the byte count falls back to zero.
    EXPECT_EQ(queues.large_result_bytes(), 0u);
}

TEST(WorkerQueues, ClosedClientLosesItsWorkAndResultsAndIsRefused) {
    WorkerQueues queues;
    ASSERT_TRUE(queues.submit(kClient, request::Open{"/a.pdf", RequestId{1}}));
    ASSERT_TRUE(queues.submit(kClient, request::RenderPage{kDoc, 0, 960}));
    ASSERT_TRUE(queues.submit(kClient, request::KeepDocument{kDoc}));
    queues.post(kClient, result::OpenFailed{RequestId{5}, "old"});
    queues.post(kClient, picture_result(0, 64));
    queues.close(kClient);
    // A second close is harmless: the job list at the end holds a single CloseClient.
    queues.close(kClient);

    EXPECT_EQ(error_of(queues.submit(kClient, request::RenderPage{kDoc, 0, 960})), kWorkerStopped);
    // Results posted after close are discarded, and those posted before it are gone too, so drain
    // returns nothing.
    queues.post(kClient, result::OpenFailed{RequestId{6}, "late"});
    queues.post(kClient, picture_result(1, 64));
    EXPECT_TRUE(queues.drain(kClient).empty());
    // The bytes of the picture posted before close are released with it.
    EXPECT_EQ(queues.large_result_bytes(), 0u);
    EXPECT_EQ(take_all(queues), std::vector<std::size_t>{kind_of<CloseClient>});
}

TEST(WorkerQueues, DiscardingAPendingSaveMeansItNeverRuns) {
    WorkerQueues queues;
    SaveTicket ticket{.save_id = RequestId{42}, .document = kDoc, .target = "/out.pdf", .content = nullptr};
    SaveTicket other_ticket{
        .save_id = RequestId{43}, .document = kDoc, .target = "/out.pdf", .content = nullptr};
    ASSERT_TRUE(queues.submit(kClient, request::Save{ticket}));
    ASSERT_TRUE(queues.submit(kOther, request::Save{other_ticket}));
    // DiscardSave removes kClient's pending Save with the same ticket; kOther's Save for the same
    // target but another save_id is untouched.
    ASSERT_TRUE(queues.submit(kClient, request::DiscardSave{ticket}));
    EXPECT_EQ(take_all(queues), (std::vector<std::size_t>{kind_of<request::DiscardSave>, kind_of<request::Save>}));
}

TEST(WorkerQueues, ShutDownDropsEverythingAndRefusesWhatComesAfter) {
    WorkerQueues queues;
    ASSERT_TRUE(queues.submit(kClient, request::Open{"/a.pdf", RequestId{1}}));
    ASSERT_TRUE(queues.submit(kClient, request::RenderPage{kDoc, 0, 960}));
    ASSERT_TRUE(queues.submit(kOther, request::ApplyPagePlan{kDoc, kPlan, {}}));
    queues.close(kOther);
    queues.post(kClient, picture_result(0, 64));
    queues.shut_down();

    EXPECT_TRUE(queues.is_shut_down());
    EXPECT_FALSE(queues.take_next()) << "not even the pending teardown runs";
    EXPECT_TRUE(queues.drain(kClient).empty());
    EXPECT_EQ(error_of(queues.submit(kClient, request::RenderPage{kDoc, 0, 960})), kWorkerStopped);
    // A client never seen before is refused too: shut_down stops the queues for everyone.
    EXPECT_EQ(error_of(queues.submit(ClientId{99}, request::Open{"/b.pdf", RequestId{2}})), kWorkerStopped);
}

TEST(WorkerQueues, StartErrorMakesEverySubmissionUnavailable) {
    WorkerQueues queues;
    // Every submission afterwards fails with the start error text appended to a fixed prefix.
    queues.set_start_error("Resource temporarily unavailable");
    EXPECT_EQ(error_of(queues.submit(kClient, request::Open{"/a.pdf", RequestId{1}})),
              "the PDF source worker is unavailable: Resource temporarily unavailable");
}

}  // namespace
}  // namespace pdf_viewer::engine
