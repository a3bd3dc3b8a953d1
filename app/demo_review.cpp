/*
 * Seeds the sample's demo review into a shared document, once. seed_demo_review stops when the
 * meta record is already marked seeded. Otherwise it writes the meta with the mark and commits,
 * then dispatches typed actions through the host for the highlights, each thread's note, the
 * replies and the signature. A thread without a note is written directly as a comment map. Every
 * item is on page 1 with fresh UUIDs, and threads get created values 1, 2, 3… in seeding order.
 */
#include "app/demo_review.h"

#include <cstdint>
#include <string>

#include "actions/dispatch.h"
#include "document/page_plan.h"
#include "document/review_action.h"
#include "document/schema.h"
#include "platform/base/uuid.h"

namespace pdf_viewer::app {
namespace {

namespace key = document::key;

// Every demo item is on the first page of the plan.
constexpr std::uint64_t kDemoPage = 1;
// Every demo note is made with this colour name.
constexpr std::string_view kNoteColor = "yellow";

// The first refused put returns before the commit, so nothing is committed for a failed meta
// write.
base::Status write_meta(crdt::Document& doc, const SampleDocument& sample) {
    const crdt::ObjId meta = TRY(document::ensure_meta(doc));
    TRY_STATUS(doc.put(meta, document::kTitleKey, sample.title));
    TRY_STATUS(doc.put(meta, document::kAuthorKey, sample.author));
    TRY_STATUS(doc.put(meta, document::kSampleSeededKey, true));
    doc.commit();
    return {};
}

// Replies are dispatched in order, each with a fresh id. The first refused one stops the loop and
// keeps the replies already made.
base::Status add_replies(crdt::Document& doc, kesa_actions::ActionHost& host, const std::string& comment_id,
                         const DemoThread& thread) {
    for (const DemoReply& reply : thread.replies)
        TRY_STATUS(actions::dispatch_typed_action(
            host, doc, document::AddReply{comment_id, base::uuid_v4(), reply.author, reply.body}));
    return {};
}

// A thread about the page rather than a marker on it. No typed action makes
// one (a new thread always comes with its note), so the demo writes it in the
// shape the projections read, bound to the plan's first entry as actions are.
base::Result<std::string> write_page_thread(crdt::Document& doc, const DemoThread& thread,
                                            std::int64_t created) {
    // The comments list is created when absent, and the new map is appended at its end.
    const crdt::ObjId comments = TRY(document::ensure_root_list(doc, document::kCommentsKey));
    const crdt::ObjId map = TRY(doc.insert_object(comments, doc.length(comments), crdt::ObjKind::Map));
    std::string id = base::uuid_v4();
    TRY_STATUS(doc.put(map, key::kId, id));
    TRY_STATUS(doc.put(map, key::kPage, static_cast<std::int64_t>(kDemoPage)));
    // The page id is written only when the plan has an entry at page 1; without one, the map has
    // no page id key.
    if (auto page_id = document::page_id_at(doc, kDemoPage)) TRY_STATUS(doc.put(map, key::kPageId, *page_id));
    TRY_STATUS(doc.put(map, key::kAuthor, thread.author));
    TRY_STATUS(doc.put(map, key::kBody, thread.body));
    TRY_STATUS(doc.put(map, key::kCreated, created));
    // The thread starts unresolved, with an empty replies list.
    TRY_STATUS(doc.put(map, key::kResolved, false));
    TRY_STATUS(doc.put_object(map, key::kReplies, crdt::ObjKind::List));
    doc.commit();
    // The id is returned so add_replies can attach the thread's replies to it.
    return id;
}

// With a note, the comment id is drawn before dispatch so that CreateNote and the later replies
// share it. Without one, the id comes from write_page_thread.
base::Status add_thread(crdt::Document& doc, kesa_actions::ActionHost& host, const DemoThread& thread,
                        std::int64_t created) {
    std::string comment_id;
    if (thread.note) {
        comment_id = base::uuid_v4();
        TRY_STATUS(actions::dispatch_typed_action(
            host, doc,
            document::CreateNote{base::uuid_v4(), comment_id, kDemoPage, thread.note->x, thread.note->y,
                                 std::string(kNoteColor), thread.author, created, thread.body}));
    } else {
        comment_id = TRY(write_page_thread(doc, thread, created));
    }
    return add_replies(doc, host, comment_id, thread);
}

}  // namespace

// A missing meta record, or a missing flag, both count as not seeded.
bool demo_review_seeded(const crdt::Document& doc) {
    const auto meta = document::find_map(doc, crdt::kRoot, document::kMetaKey);
    return meta && document::get_flag(doc, *meta, document::kSampleSeededKey).value_or(false);
}

base::Result<DemoSeeding> seed_demo_review(crdt::Document& doc, kesa_actions::ActionHost& host,
                                           const SampleDocument& sample) {
    // When already seeded, nothing is written and no action is dispatched.
    if (demo_review_seeded(doc)) return DemoSeeding::AlreadySeeded;
    TRY_STATUS(write_meta(doc, sample));
    const DemoReview& demo = sample.demo;
    for (const DemoHighlight& h : demo.highlights) {
        const document::HighlightGeom geom{h.rect.x, h.rect.y, h.rect.w, h.rect.h};
        TRY_STATUS(actions::dispatch_typed_action(
            host, doc,
            document::AddAnnotation{base::uuid_v4(), kDemoPage, geom,
                                    std::string(document::anno_color_name(h.color)), h.author}));
    }
    // Demo threads order before every thread of a run, whose note counter starts above 100.
    std::int64_t created = 0;
    // The counter is pre-incremented, so the first thread gets 1 and the third gets 3. A failing
    // thread stops the seeding, leaving the earlier threads in place.
    for (const DemoThread& thread : demo.threads) TRY_STATUS(add_thread(doc, host, thread, ++created));
    const DemoRect& s = demo.signature;
    TRY_STATUS(actions::dispatch_typed_action(
        host, doc,
        document::AddSignature{base::uuid_v4(), kDemoPage, s.x, s.y, s.w, s.h, sample.signer,
                               demo.signature_date, std::nullopt}));
    return DemoSeeding::Seeded;
}

}  // namespace pdf_viewer::app
