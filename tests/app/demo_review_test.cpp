/*
 * Checks that seeding the sample's demo review writes it into a shared document exactly once. A
 * second call, or a second copy that has already received the seed, reports AlreadySeeded and adds
 * no change and no action report. Each test builds Copy objects whose documents start from the
 * same review genesis and six-entry page plan, seeds through the typed action host, and reads the
 * result back with the projections. expect_one_demo_review checks the exact annotations, signature
 * and comment threads. It also checks that every item has a distinct version-4 UUID and that each
 * stored entry names the plan's first page by id.
 */
#include "app/demo_review.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <tuple>

#include "actions/typed_action_receiver.h"
#include "document/apply_action.h"
#include "document/genesis.h"
#include "document/page_plan.h"
#include "document/projections.h"
#include "document/schema.h"

namespace pdf_viewer::app {
namespace {

namespace doc_model = pdf_viewer::document;

// One copy of the program on the sample's review: a document that starts
// from the review genesis with the sample's six plan entries, and the host
// its typed actions go through.
struct Copy {
    // The registry is declared before the host because members are built in declaration order. The
    // host is constructed from this registry, so swapping the two lines would hand it a registry
    // that does not exist yet.
    kesa_actions::ActionRegistry registry;
    kesa_actions::ActionHost host{registry};
    crdt::Document doc;
    Copy() {
        // The typed action receiver must be registered before seed() runs, because seeding sends
        // its actions through this host.
        EXPECT_TRUE(actions::register_typed_action_receiver(registry));
        EXPECT_TRUE(doc.apply_changes(doc_model::review_genesis()));
        // The plan has six entries, and the tests rely on entries with the ids source-1 and
        // source-3 being among them.
        doc_model::seed_page_plan(doc, 6);
        doc.commit();
    }
    DemoSeeding seed() {
        // The sample document is rebuilt on every call, so a repeated seed is offered the same
        // content again.
        auto seeded = seed_demo_review(doc, host, build_sample_document());
        // On failure the error message is logged. value_or then returns AlreadySeeded, so the test
        // fails through this EXPECT and the returned value is still defined.
        EXPECT_TRUE(seeded.has_value()) << seeded.error().message;
        return seeded.value_or(DemoSeeding::AlreadySeeded);
    }
    // What this copy has that `other` lacks, as a room hands it over.
    void receive_from(Copy& other) {
        // Applies every change of `other` that is not reachable from this copy's heads. After this
        // has run in both directions, the two documents hold the same changes.
        ASSERT_TRUE(doc.apply_changes(other.doc.changes_since(doc.get_heads())));
    }
};

bool is_uuid_v4(const std::string& id) {
    // Only lowercase hex is accepted. The third group must start with 4 and the fourth with 8, 9,
    // a or b, so uppercase ids or ids of another UUID version fail.
    static const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    return std::regex_match(id, form);
}

// The demo review as the projections read it, with the page each item is bound to.
void expect_one_demo_review(crdt::Document& doc, const std::string& first_page_id) {
    const SampleDocument sample = build_sample_document();
    const auto meta = doc_model::find_map(doc, crdt::kRoot, doc_model::kMetaKey);
    ASSERT_TRUE(meta.has_value());
    EXPECT_EQ(doc_model::get_text(doc, *meta, doc_model::kTitleKey), sample.title);
    EXPECT_EQ(doc_model::get_text(doc, *meta, doc_model::kAuthorKey), sample.author);
    EXPECT_EQ(doc_model::get_flag(doc, *meta, doc_model::kSampleSeededKey), true);

    const auto review = doc_model::read_projections(doc);
    // The order is relied on: the two highlights come first and the note last, and comments[0] is
    // checked against the note's id below.
    ASSERT_EQ(review.annotations.size(), 3u);
    EXPECT_EQ(review.annotations[0].geom, doc_model::AnnoGeom(doc_model::HighlightGeom{64, 196, 420, 14}));
    EXPECT_EQ(review.annotations[1].geom, doc_model::AnnoGeom(doc_model::HighlightGeom{64, 210, 300, 14}));
    EXPECT_EQ(review.annotations[2].geom, doc_model::AnnoGeom(doc_model::NoteGeom{506, 300}));

    ASSERT_EQ(review.signatures.size(), 1u);
    const auto& signature = review.signatures[0];
    EXPECT_EQ(std::make_tuple(signature.x, signature.y, signature.w, signature.h),
              std::make_tuple(318.0, 612.0, 218.0, 74.0));
    EXPECT_EQ(signature.signer, sample.signer);
    EXPECT_EQ(signature.date, "2026-06-30");
    EXPECT_FALSE(signature.strokes.has_value());

    ASSERT_EQ(review.comments.size(), 3u);
    // The first thread is anchored to the note annotation, and it is the only thread with replies.
    EXPECT_EQ(review.comments[0].anno, review.annotations[2].id);
    ASSERT_EQ(review.comments[0].replies.size(), 2u);
    EXPECT_TRUE(review.comments[1].replies.empty());
    EXPECT_TRUE(review.comments[2].replies.empty());
    // Threads are compared index by index with the sample's threads, so the projection must keep
    // the sample's order.
    for (std::size_t i = 0; i < review.comments.size(); ++i) {
        EXPECT_EQ(review.comments[i].author, sample.demo.threads[i].author);
        EXPECT_EQ(review.comments[i].body, sample.demo.threads[i].body);
        EXPECT_FALSE(review.comments[i].resolved);
    }

    // Fresh, distinct ids; every item is on the first page of the plan.
    std::set<std::string> ids;
    // Records each id and checks that it is a version-4 UUID on plan page 1. Replies carry no page
    // in the projection, so 1 is passed for them.
    auto check = [&](const std::string& id, std::uint64_t page) {
        EXPECT_TRUE(is_uuid_v4(id)) << id;
        ids.insert(id);
        EXPECT_EQ(page, 1u) << id;
    };
    for (const auto& a : review.annotations) check(a.id, a.page);
    for (const auto& c : review.comments) {
        check(c.id, c.page);
        for (const auto& r : c.replies) check(r.id, 1);
    }
    check(signature.id, signature.page);
    // 3 annotations + 3 comments + 2 replies + 1 signature = 9. A repeated id would leave the set
    // smaller.
    EXPECT_EQ(ids.size(), 3u + 3u + 2u + 1u);

    // The items follow that page when the plan is reordered.
    for (auto root : {doc_model::kAnnotationsKey, doc_model::kCommentsKey, doc_model::kSignaturesKey}) {
        // Reads the stored root lists rather than the projections, to check the page id kept on
        // each entry. "(none)" makes a missing key fail with a readable value.
        const auto list = doc_model::root_list_view(doc, root);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string* page_id = doc_model::view_text(list.map(i), doc_model::key::kPageId);
            EXPECT_EQ(page_id ? *page_id : "(none)", first_page_id) << root;
        }
    }
}

TEST(DemoReview, SeedsOnceIntoOneDocument) {
    Copy copy;
    // The document starts unseeded, so the first seed must report Seeded.
    EXPECT_FALSE(demo_review_seeded(copy.doc));
    EXPECT_EQ(copy.seed(), DemoSeeding::Seeded);
    EXPECT_TRUE(demo_review_seeded(copy.doc));
    const auto heads = copy.doc.get_heads();
    const auto reports = copy.host.history().reports().size();

    // The second seed leaves the heads and the number of host reports unchanged. This shows that
    // no change was made and no action went through the host.
    EXPECT_EQ(copy.seed(), DemoSeeding::AlreadySeeded);
    EXPECT_EQ(copy.doc.get_heads(), heads);
    EXPECT_EQ(copy.host.history().reports().size(), reports);
    expect_one_demo_review(copy.doc, "source-1");
}

TEST(DemoReview, ASecondCopyOnTheRoomSeesTheSeedAndAddsNothing) {
    Copy first;
    Copy second;
    ASSERT_EQ(first.seed(), DemoSeeding::Seeded);
    // The second copy receives the seed before seeding itself, so it must find the seed already
    // present.
    second.receive_from(first);
    EXPECT_EQ(second.seed(), DemoSeeding::AlreadySeeded);
    // Sending back what the second copy has shows that its seed call added nothing: both copies
    // still hold a single demo review.
    first.receive_from(second);
    expect_one_demo_review(first.doc, "source-1");
    expect_one_demo_review(second.doc, "source-1");
}

TEST(DemoReview, GoesOnWhateverPageIsFirstInThePlan) {
    Copy copy;
    // With no entry to follow, source-3 is moved to the front of the plan, as the expectation on
    // source-3 below shows. The seeded items must then name source-3, not source-1.
    doc_model::apply_action(copy.doc, doc_model::MovePagePlan{"source-3", std::nullopt});
    copy.doc.commit();
    ASSERT_EQ(copy.seed(), DemoSeeding::Seeded);
    expect_one_demo_review(copy.doc, "source-3");
}

}  // namespace
}  // namespace pdf_viewer::app
