/*
 * Implements the schema accessors. Every lookup goes through object_of, which accepts a value only
 * when it is an object reference of the expected kind, so a scalar or an object of another kind
 * reads as absent. Writers get root objects through ensure_object, which reuses or replaces them,
 * and the scalar getters defer to the inline view readers over a map view.
 */
#include "document/schema.h"

#include <limits>

namespace pdf_viewer::document {
namespace {

// An absent value, a scalar, or a reference of the wrong kind each give nullopt.
std::optional<crdt::ObjId> object_of(const std::optional<crdt::Value>& value, crdt::ObjKind kind) {
    if (!value) return std::nullopt;
    const auto* ref = std::get_if<crdt::ObjRef>(&*value);
    if (!ref || ref->kind != kind) return std::nullopt;
    return ref->id;
}

base::Result<crdt::ObjId> ensure_object(crdt::Document& doc, std::string_view root_key,
                                        crdt::ObjKind kind) {
    // An object of the right kind is reused; otherwise put_object writes a new empty one over
    // whatever the key held, and a refused write comes back as the Result's failure.
    if (auto id = object_of(doc.get(crdt::kRoot, root_key), kind)) return *id;
    return doc.put_object(crdt::kRoot, root_key, kind);
}

}  // namespace

base::Result<crdt::ObjId> ensure_root_list(crdt::Document& doc, std::string_view root_key) {
    return ensure_object(doc, root_key, crdt::ObjKind::List);
}

base::Result<crdt::ObjId> ensure_meta(crdt::Document& doc) {
    return ensure_object(doc, kMetaKey, crdt::ObjKind::Map);
}

std::optional<crdt::ObjId> find_list(const crdt::Document& doc, crdt::ObjId map, std::string_view k) {
    return object_of(doc.get(map, k), crdt::ObjKind::List);
}

std::optional<crdt::ObjId> find_map(const crdt::Document& doc, crdt::ObjId map, std::string_view k) {
    return object_of(doc.get(map, k), crdt::ObjKind::Map);
}

std::optional<crdt::ObjId> map_at(const crdt::Document& doc, crdt::ObjId list, std::size_t index) {
    return object_of(doc.get(list, index), crdt::ObjKind::Map);
}

std::optional<std::size_t> find_by_id(const crdt::Document& doc, crdt::ObjId list, std::string_view id) {
    // Matches on the "id" text of the list's elements.
    return doc.list_view(list).find_text(key::kId, id);
}

std::optional<std::string> get_text(const crdt::Document& doc, crdt::ObjId map, std::string_view k) {
    const std::string* text = view_text(doc.map_view(map), k);
    // Copies the text, because the pointer from view_text borrows from the document.
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::optional<std::int64_t> get_int(const crdt::Document& doc, crdt::ObjId map, std::string_view k) {
    return view_int(doc.map_view(map), k);
}

std::optional<double> get_number(const crdt::Document& doc, crdt::ObjId map, std::string_view k) {
    return view_number(doc.map_view(map), k);
}

std::optional<bool> get_flag(const crdt::Document& doc, crdt::ObjId map, std::string_view k) {
    return view_flag(doc.map_view(map), k);
}

crdt::ListView root_list_view(const crdt::Document& doc, std::string_view root_key) {
    auto list = find_list(doc, crdt::kRoot, root_key);
    // A default ListView stands for an absent or wrong-kind root list, so callers simply loop over
    // nothing.
    return list ? doc.list_view(*list) : crdt::ListView();
}

}  // namespace pdf_viewer::document
