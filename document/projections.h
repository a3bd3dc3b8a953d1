#pragma once
// Read-side records of the review: what the viewer draws, lists and
// hit-tests, and what the save path flattens. Projections are lenient: every
// map element yields a record, with defaults for anything missing or of the
// wrong kind. Pages resolve through the plan ("page-id"), so items follow
// their page when the plan is reordered. Thread: the UI thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/anno_color.h"
#include "document/page_plan.h"
#include "document/review_action.h"
#include "platform/crdt/document.h"

namespace pdf_viewer::document {

inline constexpr double kDefaultSignatureWidth = 180.0;  // points
inline constexpr double kDefaultSignatureHeight = 56.0;  // points
inline constexpr std::string_view kLegacyReplyPrefix = "legacy:";

struct Annotation {
    std::string id;
    std::uint64_t page = 1;  // 1-based plan position
    AnnoGeom geom;
    AnnoColor color = AnnoColor::Yellow;
    std::string author;
};

struct Reply {
    std::string id;  // "legacy:{comment}:{object id}" when the map has none
    std::string author;
    std::string body;
    std::optional<std::string> date = std::nullopt;  // when written; absent from older replies
};

struct Comment {
    std::string id;
    std::uint64_t page = 1;
    std::string author;
    std::string body;
    std::vector<Reply> replies;    // list order, repeated ids dropped
    std::optional<std::string> anno;  // the note marker's annotation id
    std::int64_t created = 0;      // ordering value
    bool resolved = false;
    std::optional<std::string> date = std::nullopt;  // when the thread was started; absent from older threads
};

struct Signature {
    std::string id;
    std::uint64_t page = 1;
    double x = 0.0, y = 0.0;
    double w = kDefaultSignatureWidth, h = kDefaultSignatureHeight;
    std::string signer;
    std::string date;
    std::optional<std::vector<Stroke>> strokes;  // present for a drawn signature
};

// Annotations and signatures in document order; comments sorted by `created`
// with a stable sort. `plan` resolves "page-id" to a position.
std::vector<Annotation> read_annotations(const crdt::Document& doc, const PlanIndex& plan);
std::vector<Comment> read_comments(const crdt::Document& doc, const PlanIndex& plan);
std::vector<Signature> read_signatures(const crdt::Document& doc, const PlanIndex& plan);

// The same, reading the plan themselves.
std::vector<Annotation> read_annotations(const crdt::Document& doc);
std::vector<Comment> read_comments(const crdt::Document& doc);
std::vector<Signature> read_signatures(const crdt::Document& doc);

struct Projections {
    std::vector<Annotation> annotations;
    std::vector<Comment> comments;
    std::vector<Signature> signatures;
};

// All three, with one read of the plan.
Projections read_projections(const crdt::Document& doc);

}  // namespace pdf_viewer::document
