/*
 * Builds the diagnostic JSON dump of the review by reading the page plan once, indexing it, and
 * handing that one index to all three projection readers, so every record resolves its page
 * against the same plan. The output is ordered JSON, so keys keep insertion order: plan,
 * annotations, comments, signatures, and within each record the order written here. Optional
 * values are either left out (dates) or written as null (anno, strokes).
 */
#include "document/review_dump.h"

#include <nlohmann/json.hpp>

#include "document/action_codec.h"
#include "document/projections.h"

namespace pdf_viewer::document {
namespace {

using Json = nlohmann::ordered_json;

// Each stroke becomes an array of [x, y] pairs; one stroke of two points gives [[[1,2],[3,4]]],
// and no strokes give [].
Json strokes_json(const std::vector<Stroke>& strokes) {
    Json out = Json::array();
    for (const auto& stroke : strokes) {
        Json points = Json::array();
        for (const auto& p : stroke) points.push_back(Json::array({p.x, p.y}));
        out.push_back(std::move(points));
    }
    return out;
}

}  // namespace

Json dump_review_json(const crdt::Document& doc) {
    // One plan read serves the plan array and the shared index, rather than calling the overloads
    // that each read the plan themselves.
    const auto plan = read_page_plan(doc);
    const PlanIndex index(plan);

    Json page_plan = Json::array();
    for (const auto& entry : plan) page_plan.push_back(encode_page_plan_entry(entry));

    Json annotations = Json::array();
    // "page" is the 1-based plan position found through the index, not a stored number.
    for (const auto& a : read_annotations(doc, index))
        annotations.push_back({{"id", a.id},
                               {"page", a.page},
                               {"author", a.author},
                               {"color", anno_color_name(a.color)},
                               {"geom", encode_anno_geom(a.geom)}});

    Json comments = Json::array();
    for (const auto& c : read_comments(doc, index)) {
        Json replies = Json::array();
        for (const auto& r : c.replies) {
            Json reply = {{"id", r.id}, {"author", r.author}, {"body", r.body}};
            // A missing reply date leaves the key out rather than writing null, so older replies
            // carry no "date" key.
            if (r.date) reply["date"] = *r.date;
            replies.push_back(std::move(reply));
        }
        Json comment = {{"id", c.id},
                        {"page", c.page},
                        {"author", c.author},
                        {"anno", c.anno ? Json(*c.anno) : Json(nullptr)},
                        {"body", c.body},
                        {"created", c.created},
                        {"resolved", c.resolved},
                        {"replies", std::move(replies)}};
        // The thread date is appended after "replies", and only when the thread has one.
        if (c.date) comment["date"] = *c.date;
        comments.push_back(std::move(comment));
    }

    // "strokes" is null for a typed signature and a list of point arrays for a drawn one.
    Json signatures = Json::array();
    for (const auto& s : read_signatures(doc, index))
        signatures.push_back({{"id", s.id},
                              {"page", s.page},
                              {"signer", s.signer},
                              {"date", s.date},
                              {"strokes", s.strokes ? strokes_json(*s.strokes) : Json(nullptr)},
                              {"x", s.x},
                              {"y", s.y},
                              {"w", s.w},
                              {"h", s.h}});

    // Assigning the sections one by one fixes their order in the ordered object.
    Json out = Json::object();
    out["page_plan"] = std::move(page_plan);
    out["annotations"] = std::move(annotations);
    out["comments"] = std::move(comments);
    out["signatures"] = std::move(signatures);
    return out;
}

}  // namespace pdf_viewer::document
