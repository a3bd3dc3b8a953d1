// MapView and ListView: reads straight from the materialised objects.
#include "platform/crdt/document_state.h"

namespace crdt {

const Scalar* MapView::scalar(std::string_view key) const {
    // A default-built view holds no object and reads as empty: lookups give nullptr, nullopt or
    // another empty view.
    if (!m_obj) return nullptr;
    const Register* reg = m_obj->map.find(key);
    return reg ? reg->scalar() : nullptr;
}

// An empty view reports version 0.
std::uint64_t MapView::version() const { return m_obj ? m_obj->version : 0; }

// Each key's head value is computed once here and kept beside the key, with a hint that starts at
// 0, so every scalars call can pass all three to the map lookup.
KeyList::KeyList(std::initializer_list<std::string_view> keys) : m_hints(keys.size(), 0) {
    m_keys.reserve(keys.size());
    m_heads.reserve(keys.size());
    for (std::string_view key : keys) {
        m_keys.emplace_back(key);
        m_heads.push_back(key_head_of(key));
    }
}

void MapView::scalars(KeyList& keys, std::span<const Scalar*> out) const {
    // The length of out drives the loop. Slots beyond the key count, and every slot on an empty
    // view, get nullptr.
    for (std::size_t i = 0; i < out.size(); ++i) {
        const Register* reg = m_obj && i < keys.size() ? m_obj->map.find(keys.m_keys[i], keys.m_heads[i], keys.m_hints[i])
                                                       : nullptr;
        out[i] = reg ? reg->scalar() : nullptr;
    }
}

std::optional<Value> MapView::get(std::string_view key) const {
    if (!m_obj) return std::nullopt;
    const Register* reg = m_obj->map.find(key);
    // A register that exists but is not present yields nullopt, just like a missing key.
    if (!reg || !reg->present()) return std::nullopt;
    return value_of(reg->scalar(), reg->child());
}

MapView MapView::map(std::string_view key) const {
    if (!m_obj) return MapView();
    const Register* reg = m_obj->map.find(key);
    const Object* child = reg ? reg->child() : nullptr;
    // A child of the other kind, or a plain scalar, gives an empty view instead of a mismatched
    // one.
    return child && child->kind == ObjKind::Map ? MapView(child) : MapView();
}

ListView MapView::list(std::string_view key) const {
    if (!m_obj) return ListView();
    const Register* reg = m_obj->map.find(key);
    const Object* child = reg ? reg->child() : nullptr;
    return child && child->kind == ObjKind::List ? ListView(child) : ListView();
}

// Returning 0 for an empty view lets the index checks in the other ListView methods cover a
// missing object as well.
std::size_t ListView::size() const { return m_obj ? m_obj->list->length() : 0; }

const Scalar* ListView::scalar(std::size_t index) const {
    if (index >= size()) return nullptr;
    return m_obj->list->at(index)->scalar;
}

std::optional<Value> ListView::get(std::size_t index) const {
    if (index >= size()) return std::nullopt;
    const ListElem* e = m_obj->list->at(index);
    return value_of(e->scalar, e->child);
}

MapView ListView::map(std::size_t index) const {
    if (index >= size()) return MapView();
    const Object* child = m_obj->list->at(index)->child;
    return child && child->kind == ObjKind::Map ? MapView(child) : MapView();
}

// Scans the visible elements in order and returns the index of the first map element whose key
// holds text. Elements that are not maps are skipped. The key head and text hash are computed
// once, outside the loop.
std::optional<std::size_t> ListView::find_text(std::string_view key, std::string_view text) const {
    if (!m_obj) return std::nullopt;
    const std::uint64_t head = key_head_of(key);
    const std::uint32_t hash = text_hash_of(text);
    const std::vector<ListElem*>& elems = m_obj->list->visible();
    for (std::size_t i = 0; i < elems.size(); ++i) {
        const Object* child = elems[i]->child;
        if (!child || child->kind != ObjKind::Map) continue;
        const Register* reg = child->map.find(key, head);
        if (reg && reg->holds_text(text, hash)) return i;
    }
    return std::nullopt;
}

MapView Document::map_view(ObjId map) const {
    const Object* obj = m_state->find_object(map);
    // An id that names no object, or names an object of the other kind, gives an empty view.
    return obj && obj->kind == ObjKind::Map ? MapView(obj) : MapView();
}

ListView Document::list_view(ObjId list) const {
    const Object* obj = m_state->find_object(list);
    return obj && obj->kind == ObjKind::List ? ListView(obj) : ListView();
}

}  // namespace crdt
