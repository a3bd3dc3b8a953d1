/*
 * Turns actions and their parts into nlohmann ordered_json, whose members keep insertion order, so
 * output follows the listed field order. encode_action and encode_anno_geom visit the variant with
 * a functor that lists the fields, then wrap the result as the only member of an object named
 * after the variant. Nested geometry, page-plan entries and imported pages are encoded by the
 * public encoders. Empty optionals become null through optional_json, except the dates added by
 * with_date, which are left out entirely.
 */
#include "document/action_codec.h"

#include <nlohmann/json.hpp>

namespace pdf_viewer::document {
namespace {

using Json = nlohmann::ordered_json;

// A point is written as a two-element array [x, y].
Json point_json(const Point& p) { return Json::array({p.x, p.y}); }

Json points_json(const std::vector<Point>& points) {
    Json out = Json::array();
    for (const auto& p : points) out.push_back(point_json(p));
    return out;
}

template <class T>
Json optional_json(const std::optional<T>& value, Json (*encode)(const T&)) {
    // For example, a MovePagePlan with no after_id encodes its fields as {"id": ..., "after_id":
    // null}.
    return value ? encode(*value) : Json(nullptr);
}

Json text_json(const std::string& text) { return Json(text); }

// The fields are wrapped as {"<name>": fields}, with nothing else in the object.
Json variant_json(std::string_view name, Json fields) {
    Json out = Json::object();
    out[std::string(name)] = std::move(fields);
    return out;
}

struct GeomFields {
    Json operator()(const HighlightGeom& g) const {
        // A braced list of key/value pairs becomes an object with its members in the listed order.
        return {{"x", g.x}, {"y", g.y}, {"w", g.w}, {"h", g.h}};
    }
    Json operator()(const InkGeom& g) const { return {{"points", points_json(g.points)}}; }
    Json operator()(const NoteGeom& g) const { return {{"x", g.x}, {"y", g.y}}; }
};

// This wrapper gives optional_json a plain function pointer of the exact Json(const T&) type it
// requires.
Json imported_json(const ImportedPage& p) { return encode_imported_page(p); }

Json strokes_json(const std::vector<Stroke>& strokes) {
    Json out = Json::array();
    for (const auto& stroke : strokes) out.push_back(points_json(stroke));
    return out;
}

// An appended date goes last, and only when there is one.
Json with_date(Json fields, const std::optional<std::string>& date) {
    // Adding the date after every other member keeps it last; with no date, the key is not written
    // at all.
    if (date) fields["date"] = *date;
    return fields;
}

// Each variant's fields, in the order of the struct (and of the array form).
struct ActionFields {
    Json operator()(const DuplicatePagePlan& a) const {
        return {{"id", a.id},
                {"new_id", a.new_id},
                {"source_page", a.source_page},
                {"imported", optional_json(a.imported, &imported_json)}};
    }
    Json operator()(const ImportPages& a) const {
        // pages is always an array, and it is empty when the action carries no pages.
        Json pages = Json::array();
        for (const auto& entry : a.pages) pages.push_back(encode_page_plan_entry(entry));
        return {{"after_id", optional_json(a.after_id, &text_json)}, {"pages", std::move(pages)}};
    }
    Json operator()(const DeletePagePlan& a) const { return {{"id", a.id}}; }
    Json operator()(const MovePagePlan& a) const {
        return {{"id", a.id}, {"after_id", optional_json(a.after_id, &text_json)}};
    }
    Json operator()(const AddAnnotation& a) const {
        return {{"id", a.id},
                {"page", a.page},
                {"geom", encode_anno_geom(a.geom)},
                {"color", a.color},
                {"author", a.author}};
    }
    Json operator()(const SetAnnotationColor& a) const { return {{"id", a.id}, {"color", a.color}}; }
    Json operator()(const SetAnnotationPosition& a) const {
        return {{"id", a.id}, {"x", a.x}, {"y", a.y}};
    }
    Json operator()(const DeleteAnnotation& a) const { return {{"id", a.id}}; }
    Json operator()(const CreateNote& a) const {
        return with_date({{"anno_id", a.anno_id}, {"comment_id", a.comment_id}, {"page", a.page},
                          {"x", a.x},             {"y", a.y},                   {"color", a.color},
                          {"author", a.author},   {"created", a.created},       {"body", a.body}},
                         a.date);
    }
    Json operator()(const SetCommentBody& a) const { return {{"id", a.id}, {"body", a.body}}; }
    Json operator()(const SetCommentResolved& a) const {
        return {{"id", a.id}, {"resolved", a.resolved}};
    }
    Json operator()(const AddReply& a) const {
        return with_date({{"comment_id", a.comment_id}, {"id", a.id}, {"author", a.author}, {"body", a.body}},
                         a.date);
    }
    Json operator()(const DeleteComment& a) const { return {{"id", a.id}}; }
    Json operator()(const AddSignature& a) const {
        // Here date is written unconditionally, and strokes becomes null when absent.
        return {{"id", a.id},         {"page", a.page},     {"x", a.x},
                {"y", a.y},           {"w", a.w},           {"h", a.h},
                {"signer", a.signer}, {"date", a.date},     {"strokes", optional_json(a.strokes, &strokes_json)}};
    }
    Json operator()(const DeleteSignature& a) const { return {{"id", a.id}}; }
};

}  // namespace

Json encode_imported_page(const ImportedPage& p) {
    return {{"hash", p.hash},
            {"kind", p.kind},
            {"page", p.page},
            {"width_milli", p.width_milli},
            {"height_milli", p.height_milli}};
}

Json encode_page_plan_entry(const PagePlanEntry& e) {
    return {{"id", e.id},
            {"source_page", e.source_page},
            {"imported", optional_json(e.imported, &imported_json)}};
}

Json encode_anno_geom(const AnnoGeom& geom) {
    // The name comes from the held alternative's kName, taken from its decayed type.
    return variant_json(std::visit([](const auto& g) { return std::decay_t<decltype(g)>::kName; }, geom),
                        std::visit(GeomFields{}, geom));
}

Json encode_action(const PdfViewerAction& action) {
    return variant_json(action_name(action), std::visit(ActionFields{}, action));
}

// dump with no indent argument produces the compact text.
std::string encode_action_text(const PdfViewerAction& action) { return encode_action(action).dump(); }

}  // namespace pdf_viewer::document
