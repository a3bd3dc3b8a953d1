/*
 * Acts as a second user of a room file for monkey tests, making one random edit per call to edit
 * with every choice drawn from an InputSource. edit points the record set at the requested record,
 * pulls, reads the page plan and the review projections, then picks one of 14 outcomes that add,
 * change or delete annotations, comments, signatures or page-plan entries. A chosen action is
 * applied to the CRDT document, committed, shown to the ledger and pushed, and its name is
 * returned. When the drawn outcome has nothing to act on, edit returns a short reason and changes
 * nothing. close pushes and then releases the records and autosave, and also runs from the
 * destructor.
 */
#include "tests/monkey/collaborator.h"

#include <fmt/format.h>

#include "document/apply_action.h"
#include "document/page_plan.h"
#include "document/projections.h"
#include "platform/store/record_set.h"
#include "tests/monkey/input_source.h"

namespace pdf_viewer::monkey {
namespace {

// Every action this collaborator creates carries this author name.
constexpr std::string_view kAuthor = "Collaborator";

std::string color_name(InputSource& input) {
    // The draw is used directly as an index into the colour names.
    return std::string(document::kAnnoColorNames[input.pick(document::kAnnoColorNames.size())]);
}

}  // namespace

base::Result<Collaborator> Collaborator::open(const std::filesystem::path& room) {
    auto opened = persist::open_room_file(room, persist::CreateFile::Yes);
    if (!opened) return std::unexpected(opened.error());
    // The room file is created if it does not exist; an open failure is passed up unchanged.
    return Collaborator(std::move(*opened));
}

Collaborator::~Collaborator() { close(); }

void Collaborator::close() {
    // Pushes before releasing so the last edits leave the file; the null check lets close run
    // again from the destructor after an explicit close.
    if (m_room.records) m_room.records->push();
    m_room.records.reset();
    m_room.autosave.reset();
}

base::Result<std::string> Collaborator::edit(const record::RecordDescriptor& record, InputSource& input) {
    persist::RecordSet& records = *m_room.records;
    // Before switching, the ledger observes the current record with no descriptor.
    if (records.identity() != record.id) {
        m_ledger.observe(records, std::nullopt);
        TRY_STATUS(records.switch_to(record));
    }
    TRY_STATUS(records.pull());
    crdt::Document& doc = records.document();
    const auto plan = document::read_page_plan(doc);
    const auto review = document::read_projections(doc);
    // An empty plan counts as one page so page 1 is still a target; pages are 1-based, so pick(3)
    // gives pages 1 to 3.
    const std::uint64_t pages = plan.empty() ? 1 : plan.size();
    const std::uint64_t page = 1 + input.pick(pages);
    // m_next_id grows with each call, so ids stay unique within one collaborator.
    const std::string id = fmt::format("collab-{}", m_next_id++);
    const double x = input.uniform(0, 600), y = input.uniform(0, 800);

    document::PdfViewerAction action;
    // 14 equally likely outcomes: 0-3 add content, 4-6 change annotations, 7-9 comments, 10
    // signatures and 11-13 the page plan. The early returns below skip apply, commit, push and the
    // edit count.
    switch (input.pick(14)) {
    case 0:
        action = document::AddAnnotation{id, page, document::HighlightGeom{x, y, input.uniform(5, 300), input.uniform(5, 40)},
                                         color_name(input), std::string(kAuthor)};
        break;
    case 1: {
        document::InkGeom ink;
        for (int i = 0; i < 12; ++i) ink.points.push_back({x + input.uniform(-50, 50), y + input.uniform(-50, 50)});
        action = document::AddAnnotation{id, page, ink, color_name(input), std::string(kAuthor)};
        break;
    }
    case 2:
        action = document::CreateNote{id, id + "-comment", page, x, y, color_name(input), std::string(kAuthor),
                                      std::int64_t(m_next_id), input.text()};
        break;
    case 3:
        action = document::AddSignature{id, page, x, y, 180, 56, std::string(kAuthor), "2026-12-13",
                                        input.pick(2) ? std::nullopt
                                                      : std::optional<std::vector<document::Stroke>>(
                                                            std::vector<document::Stroke>{{{0, 0}, {10, 5}, {20, 0}}})};
        break;
    case 4:
    case 5:
    case 6: {
        if (review.annotations.empty()) return std::string("nothing to change");
        const auto& target = review.annotations[input.pick(review.annotations.size())];
        switch (input.pick(3)) {
        case 0: action = document::SetAnnotationColor{target.id, color_name(input)}; break;
        case 1: action = document::SetAnnotationPosition{target.id, x, y}; break;
        default: action = document::DeleteAnnotation{target.id}; break;
        }
        break;
    }
    case 7:
    case 8:
    case 9: {
        if (review.comments.empty()) return std::string("no comment to answer");
        const auto& target = review.comments[input.pick(review.comments.size())];
        switch (input.pick(4)) {
        case 0: action = document::AddReply{target.id, id, std::string(kAuthor), input.text()}; break;
        case 1: action = document::SetCommentBody{target.id, input.text()}; break;
        case 2: action = document::SetCommentResolved{target.id, input.pick(2) == 0}; break;
        default: action = document::DeleteComment{target.id}; break;
        }
        break;
    }
    case 10: {
        if (review.signatures.empty()) return std::string("no signature to delete");
        action = document::DeleteSignature{review.signatures[input.pick(review.signatures.size())].id};
        break;
    }
    default: {
        // Plans of fewer than two entries are left alone.
        if (plan.size() < 2) return std::string("no page plan to change");
        const auto& entry = plan[input.pick(plan.size())];
        switch (input.pick(4)) {
        case 0: {
            const auto& after = plan[input.pick(plan.size())];
            // One move in four has no anchor entry; the rest name a random entry, which may be the
            // moved entry itself.
            action = document::MovePagePlan{entry.id, input.pick(4) == 0 ? std::nullopt : std::optional(after.id)};
            break;
        }
        case 1:
            // Keeps the plan from growing without end over a long run.
            if (plan.size() > 400) return std::string("plan is long enough");
            action = document::DuplicatePagePlan{entry.id, id, entry.source_page, entry.imported};
            break;
        case 2:
            // Deletes only from plans of three or more, so this path never leaves fewer than two
            // entries.
            if (plan.size() < 3) return std::string("plan is short");
            action = document::DeletePagePlan{entry.id};
            break;
        default: action = document::MovePagePlan{entry.id, std::nullopt}; break;
        }
        break;
    }
    }
    document::apply_action(doc, action);
    doc.commit();
    // The ledger observes the record after the commit and before the push.
    m_ledger.observe(records, record);
    records.push();
    ++m_edits;
    return std::string(document::action_name(action));
}

}  // namespace pdf_viewer::monkey
