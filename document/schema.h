#pragma once
// Keys of the shared review document and the accessors through which every
// writer and reader touches it. Readers look only at the value the CRDT
// reports as current; a value of the wrong kind reads as absent.
// Thread: the UI thread (the document's owner).

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/crdt/document.h"

namespace pdf_viewer::document {

inline constexpr std::string_view kMetaKey = "meta";
inline constexpr std::string_view kPagePlanKey = "page-plan";
inline constexpr std::string_view kTombstonesKey = "page-plan-tombstones";
inline constexpr std::string_view kAnnotationsKey = "annotations";
inline constexpr std::string_view kCommentsKey = "comments";
inline constexpr std::string_view kSignaturesKey = "signatures";

inline constexpr std::string_view kPlanSeededKey = "page-plan-seeded";
inline constexpr std::string_view kSampleSeededKey = "seeded";
inline constexpr std::string_view kTitleKey = "title";
inline constexpr std::string_view kAuthorKey = "author";

// Keys of plan entries, annotations, comments, replies and signatures.
namespace key {
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kSourcePage = "source-page";
inline constexpr std::string_view kContentHash = "content-hash";
inline constexpr std::string_view kContentKind = "content-kind";
inline constexpr std::string_view kContentPage = "content-page";
inline constexpr std::string_view kPageWidthMilli = "page-width-milli";
inline constexpr std::string_view kPageHeightMilli = "page-height-milli";
inline constexpr std::string_view kPage = "page";
inline constexpr std::string_view kPageId = "page-id";
inline constexpr std::string_view kKind = "kind";
inline constexpr std::string_view kColor = "color";
inline constexpr std::string_view kAuthor = "author";
inline constexpr std::string_view kX = "x";
inline constexpr std::string_view kY = "y";
inline constexpr std::string_view kW = "w";
inline constexpr std::string_view kH = "h";
inline constexpr std::string_view kPoints = "points";
inline constexpr std::string_view kAnno = "anno";
inline constexpr std::string_view kBody = "body";
inline constexpr std::string_view kCreated = "created";
inline constexpr std::string_view kResolved = "resolved";
inline constexpr std::string_view kReplies = "replies";
inline constexpr std::string_view kSigner = "signer";
inline constexpr std::string_view kDate = "date";
inline constexpr std::string_view kInk = "ink";
inline constexpr std::string_view kStrokes = "strokes";
}  // namespace key

inline constexpr std::string_view kKindHighlight = "highlight";
inline constexpr std::string_view kKindInk = "ink";
inline constexpr std::string_view kKindNote = "note";
inline constexpr std::string_view kInkDrawn = "drawn";
inline constexpr std::string_view kInkTyped = "typed";

// The list under a root key; when absent or of another kind, a new empty list
// replaces it. Fails only when the CRDT refuses the write.
base::Result<crdt::ObjId> ensure_root_list(crdt::Document& doc, std::string_view root_key);
// The "meta" map, created the same way.
base::Result<crdt::ObjId> ensure_meta(crdt::Document& doc);

// Read-only lookups: the object under a key or index when it has that kind.
std::optional<crdt::ObjId> find_list(const crdt::Document& doc, crdt::ObjId map, std::string_view k);
std::optional<crdt::ObjId> find_map(const crdt::Document& doc, crdt::ObjId map, std::string_view k);
std::optional<crdt::ObjId> map_at(const crdt::Document& doc, crdt::ObjId list, std::size_t index);

// Index of the first element that is a map whose "id" text equals id.
std::optional<std::size_t> find_by_id(const crdt::Document& doc, crdt::ObjId list, std::string_view id);

std::optional<std::string> get_text(const crdt::Document& doc, crdt::ObjId map, std::string_view k);
// Signed or unsigned integer scalars; an unsigned value beyond the signed
// range reads as absent rather than as a wrapped negative number.
std::optional<std::int64_t> get_int(const crdt::Document& doc, crdt::ObjId map, std::string_view k);
// Float scalars as is; integers converted.
std::optional<double> get_number(const crdt::Document& doc, crdt::ObjId map, std::string_view k);
std::optional<bool> get_flag(const crdt::Document& doc, crdt::ObjId map, std::string_view k);

// The same reads of a value already looked up (see crdt::MapView::scalars),
// and over a borrowed map view, for loops over whole lists. The text pointer
// borrows from the document and is valid until it changes. Inline:
// projections make some 150,000 of these reads per refresh.
inline const std::string* scalar_text(const crdt::Scalar* scalar) {
    return scalar ? std::get_if<std::string>(scalar) : nullptr;
}

inline std::optional<std::int64_t> scalar_int(const crdt::Scalar* scalar) {
    if (!scalar) return std::nullopt;
    if (const auto* s = std::get_if<std::int64_t>(scalar)) return *s;
    if (const auto* u = std::get_if<std::uint64_t>(scalar)) {
        if (*u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(*u);
    }
    return std::nullopt;
}

inline std::optional<double> scalar_number(const crdt::Scalar* scalar) {
    if (!scalar) return std::nullopt;
    if (const auto* d = std::get_if<double>(scalar)) return *d;
    if (const auto* s = std::get_if<std::int64_t>(scalar)) return static_cast<double>(*s);
    if (const auto* u = std::get_if<std::uint64_t>(scalar)) return static_cast<double>(*u);
    return std::nullopt;
}

inline std::optional<bool> scalar_flag(const crdt::Scalar* scalar) {
    if (!scalar) return std::nullopt;
    if (const auto* b = std::get_if<bool>(scalar)) return *b;
    return std::nullopt;
}

inline const std::string* view_text(const crdt::MapView& map, std::string_view k) { return scalar_text(map.scalar(k)); }
inline std::optional<std::int64_t> view_int(const crdt::MapView& map, std::string_view k) {
    return scalar_int(map.scalar(k));
}
inline std::optional<double> view_number(const crdt::MapView& map, std::string_view k) {
    return scalar_number(map.scalar(k));
}
inline std::optional<bool> view_flag(const crdt::MapView& map, std::string_view k) { return scalar_flag(map.scalar(k)); }

// A root list's view; empty when the key is absent or holds anything else.
crdt::ListView root_list_view(const crdt::Document& doc, std::string_view root_key);

}  // namespace pdf_viewer::document
