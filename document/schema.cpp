#include "document/schema.h"

#include <limits>

namespace pdf_viewer::document {
namespace {

const crdt::Scalar* scalar_of(const std::optional<crdt::Value>& value) {
    return value ? std::get_if<crdt::Scalar>(&*value) : nullptr;
}

std::optional<crdt::ObjId> object_of(const std::optional<crdt::Value>& value, crdt::ObjKind kind) {
    if (!value) return std::nullopt;
    const auto* ref = std::get_if<crdt::ObjRef>(&*value);
    if (!ref || ref->kind != kind) return std::nullopt;
    return ref->id;
}

base::Result<crdt::ObjId> ensure_object(crdt::Document& doc, std::string_view root_key,
                                        crdt::ObjKind kind) {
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
    const std::size_t n = doc.length(list);
    for (std::size_t i = 0; i < n; ++i) {
        auto element = map_at(doc, list, i);
        if (!element) continue;
        auto value = doc.get(*element, key::kId);
        const auto* scalar = scalar_of(value);
        if (!scalar) continue;
        const auto* text = std::get_if<std::string>(scalar);
        if (text && *text == id) return i;
    }
    return std::nullopt;
}

std::optional<std::string> get_text(const crdt::Document& doc, crdt::ObjId map, std::string_view k) {
    auto value = doc.get(map, k);
    const auto* scalar = scalar_of(value);
    if (!scalar) return std::nullopt;
    if (auto* text = std::get_if<std::string>(scalar)) return std::move(*text);
    return std::nullopt;
}

std::optional<std::int64_t> get_int(const crdt::Document& doc, crdt::ObjId map, std::string_view k) {
    auto value = doc.get(map, k);
    const auto* scalar = scalar_of(value);
    if (!scalar) return std::nullopt;
    if (const auto* s = std::get_if<std::int64_t>(scalar)) return *s;
    if (const auto* u = std::get_if<std::uint64_t>(scalar)) {
        if (*u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(*u);
    }
    return std::nullopt;
}

std::optional<double> get_number(const crdt::Document& doc, crdt::ObjId map, std::string_view k) {
    auto value = doc.get(map, k);
    const auto* scalar = scalar_of(value);
    if (!scalar) return std::nullopt;
    if (const auto* d = std::get_if<double>(scalar)) return *d;
    if (const auto* s = std::get_if<std::int64_t>(scalar)) return static_cast<double>(*s);
    if (const auto* u = std::get_if<std::uint64_t>(scalar)) return static_cast<double>(*u);
    return std::nullopt;
}

std::optional<bool> get_flag(const crdt::Document& doc, crdt::ObjId map, std::string_view k) {
    auto value = doc.get(map, k);
    const auto* scalar = scalar_of(value);
    if (!scalar) return std::nullopt;
    if (const auto* b = std::get_if<bool>(scalar)) return *b;
    return std::nullopt;
}

}  // namespace pdf_viewer::document
