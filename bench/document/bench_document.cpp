// Timing harness for the per-update work of the review document model:
// refreshing the three projections and the page-plan sync when nothing
// changed. Prints one JSON line per figure (median over the runs).
//
//   bench_document [--runs N]

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <fmt/format.h>

#include "document/action_codec.h"
#include "document/apply_action.h"
#include "document/page_plan.h"
#include "document/page_plan_sync.h"
#include "document/projections.h"

namespace {

using namespace pdf_viewer::document;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kPages = 2000;
constexpr int kAnnotations = 10000;
constexpr int kThreads = 2000;
constexpr int kRepliesPerThread = 5;
constexpr int kSignatures = 200;

// Items are added before the plan is seeded, and bound to their pages by the
// back-fill of the first sync, which is what a document opened after offline
// review looks like; adding them against a seeded plan gives the same state.
crdt::Document build_review() {
    crdt::Document doc;
    for (int i = 0; i < kAnnotations - kThreads; ++i) {
        const std::uint64_t page = 1 + static_cast<std::uint64_t>(i) % kPages;
        AnnoGeom geom = i % 2 == 0 ? AnnoGeom{HighlightGeom{10, 20.0 + i % 500, 120, 14}}
                                   : AnnoGeom{InkGeom{{{1, 2}, {3, 4}, {5, 6}, {7, 8}}}};
        apply_action(doc, AddAnnotation{fmt::format("anno-{}", i), page, geom, "green", "Reviewer"});
    }
    for (int t = 0; t < kThreads; ++t) {
        const std::string comment = fmt::format("comment-{}", t);
        apply_action(doc, CreateNote{fmt::format("note-{}", t), comment, 1 + static_cast<std::uint64_t>(t) % kPages,
                                     40, 50, "blue", "Reviewer", 101 + (t * 7919) % kThreads, "A remark"});
        for (int r = 0; r < kRepliesPerThread; ++r)
            apply_action(doc, AddReply{comment, fmt::format("reply-{}-{}", t, r), "Peer", "Agreed"});
    }
    for (int s = 0; s < kSignatures; ++s)
        apply_action(doc, AddSignature{fmt::format("sig-{}", s), 1 + static_cast<std::uint64_t>(s) % kPages, 300, 700,
                                       180, 56, "Signer", "2026-12-12",
                                       s % 2 ? std::optional<std::vector<Stroke>>{{{{1, 1}, {2, 2}}, {{3, 3}}}}
                                             : std::nullopt});
    seed_page_plan(doc, kPages);
    backfill_page_ids(doc);
    doc.commit();
    return doc;
}

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Medians of wall time and of this thread's CPU time. On a shared machine the
// wall figure includes time spent waiting for a core; the CPU figure does not.
struct Timing {
    double wall_ms;
    double cpu_ms;
};

template <class F>
Timing median_ms(int runs, F&& body) {
    std::vector<double> wall, cpu;
    wall.reserve(runs);
    cpu.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        const double cpu_start = thread_cpu_ms();
        const auto start = Clock::now();
        body();
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        cpu.push_back(thread_cpu_ms() - cpu_start);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return Timing{wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 21;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));

    const auto build_start = Clock::now();
    crdt::Document doc = build_review();
    const double build_ms = std::chrono::duration<double, std::milli>(Clock::now() - build_start).count();

    std::size_t items = 0;
    const Timing refresh = median_ms(runs, [&] {
        auto projections = read_projections(doc);
        items = projections.annotations.size() + projections.comments.size() + projections.signatures.size();
    });
    fmt::print(R"({{"bench":"refresh_projections","annotations":{},"threads":{},"replies_per_thread":{},)"
               R"("signatures":{},"pages":{},"items":{},"median_ms":{:.3f},"cpu_median_ms":{:.3f},"target_ms":5,)"
               R"("build_ms":{:.0f}}})" "\n",
               kAnnotations, kThreads, kRepliesPerThread, kSignatures, kPages, items, refresh.wall_ms, refresh.cpu_ms,
               build_ms);

    PagePlanSyncState state;
    const PagePlanSyncInput input{kPages, true};
    sync_page_plan(state, doc, input);
    const Timing quiet = median_ms(runs * 50, [&] { sync_page_plan(state, doc, input); });
    fmt::print(R"({{"bench":"sync_page_plan_unchanged","pages":{},"median_ms":{:.4f},"cpu_median_ms":{:.4f},)"
               R"("target_ms":0.2}})" "\n",
               kPages, quiet.wall_ms, quiet.cpu_ms);

    const Timing full_sync = median_ms(runs, [&] {
        PagePlanSyncState fresh;
        sync_page_plan(fresh, doc, input);
    });
    fmt::print(R"({{"bench":"sync_page_plan_full","pages":{},"median_ms":{:.3f},"cpu_median_ms":{:.3f}}})" "\n",
               kPages, full_sync.wall_ms, full_sync.cpu_ms);

    const std::string text = encode_action_text(
        AddAnnotation{"anno", 3, InkGeom{std::vector<Point>(64, Point{12.5, 30})}, "green", "Reviewer"});
    const Timing decode = median_ms(runs * 50, [&] { (void)decode_action(text); });
    fmt::print(R"({{"bench":"decode_ink_action","points":64,"median_ms":{:.4f},"cpu_median_ms":{:.4f}}})" "\n",
               decode.wall_ms, decode.cpu_ms);
    return 0;
}
