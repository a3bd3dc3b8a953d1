/*
 * Implements the public Document calls on top of State. Reads look up the materialised object,
 * then its register or list element. Writes check the target, then hand one op to add_local, which
 * applies it at once and keeps it pending. Calls that read or ship history commit first, so
 * pending ops become a change before heads, changes or saved bytes are produced. saved_upto
 * records how many history entries have been written out; save, incremental saves and loads
 * advance it.
 */
#include "platform/crdt/document.h"

#include <algorithm>
#include <ctime>

#include <openssl/rand.h>

#include "platform/crdt/document_state.h"

namespace crdt {
namespace {

constexpr std::size_t kActorBytes = 16;

Bytes random_actor() {
    Bytes actor(kActorBytes);
    // RAND_bytes returns 1 on success. On failure, each byte takes the low eight bits of a linear
    // congruential step seeded from a stack address and the current time.
    if (RAND_bytes(actor.data(), static_cast<int>(actor.size())) != 1) {
        // The CSPRNG failing is not input we can refuse; fall back to the
        // address-space and clock entropy rather than aborting.
        auto seed = reinterpret_cast<std::uintptr_t>(&actor) ^ static_cast<std::uintptr_t>(std::time(nullptr));
        for (auto& b : actor) b = static_cast<std::uint8_t>(seed = seed * 6364136223846793005ull + 1442695040888963407ull);
    }
    return actor;
}

base::Error unknown_object(ObjId id) {
    return base::Error{base::ErrorKind::NotFound, fmt::format("no object {}@{}", id.counter, id.actor)};
}

}  // namespace

std::string hex_from_bytes(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // High nibble first, so the byte 0xa7 becomes "a7".
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

std::string hex_from_hash(const ChangeHash& hash) { return hex_from_bytes(hash); }

Document::Document() : Document(random_actor()) {}
Document::Document(Bytes actor)
    : m_state(std::make_unique<State>(actor.empty() || actor.size() > kMaxActorBytes ? random_actor() : std::move(actor))) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

std::optional<Value> Document::get(ObjId map, std::string_view key) const {
    const Object* obj = m_state->find_object(map);
    if (!obj || obj->kind != ObjKind::Map) return std::nullopt;
    const Register* reg = obj->map.find(key);
    // A register can exist with nothing visible after a delete; that reads as absent.
    if (!reg || !reg->present()) return std::nullopt;
    return value_of(reg->scalar(), reg->child());
}

std::optional<Value> Document::get(ObjId list, std::size_t index) const {
    const Object* obj = m_state->find_object(list);
    // An index equal to the length or beyond reads as absent rather than failing.
    if (!obj || obj->kind != ObjKind::List || index >= obj->list->length()) return std::nullopt;
    const ListElem* e = obj->list->at(index);
    return value_of(e->scalar, e->child);
}

std::size_t Document::length(ObjId list) const {
    const Object* obj = m_state->find_object(list);
    return obj && obj->kind == ObjKind::List ? obj->list->length() : 0;
}

std::vector<std::string> Document::keys(ObjId map) const {
    std::vector<std::string> out;
    const Object* obj = m_state->find_object(map);
    if (!obj || obj->kind != ObjKind::Map) return out;
    for (const Register& reg : obj->map.entries())
        if (reg.present()) out.push_back(*reg.key);
    std::sort(out.begin(), out.end());
    return out;
}

std::string Document::object_id_text(ObjId id) const {
    if (id == kRoot) return "_root";
    // An actor index outside the table prints as "counter@?" instead of reading past the table.
    if (id.actor >= m_state->actors.size()) return fmt::format("{}@?", id.counter);
    return fmt::format("{}@{}", id.counter, hex_from_bytes(m_state->actors[id.actor]));
}

base::Status Document::put(ObjId map, std::string_view key, Scalar value) {
    const Object* obj = m_state->find_object(map);
    if (!obj) return std::unexpected(unknown_object(map));
    if (obj->kind != ObjKind::Map) return base::fail(base::ErrorKind::Failed, "put on a list");
    // The op names its object by the map's id carried as an OpId; add_local applies it at once, so
    // the next read already sees it.
    m_state->add_local(Op{OpAction::Put, OpId{map.counter, map.actor}, std::string(key), {}, std::move(value)});
    return {};
}

base::Result<ObjId> Document::put_object(ObjId map, std::string_view key, ObjKind kind) {
    const Object* obj = m_state->find_object(map);
    if (!obj) return std::unexpected(unknown_object(map));
    if (obj->kind != ObjKind::Map) return base::fail(base::ErrorKind::Failed, "put on a list");
    // Taken before add_local, which asks next_local_id again and gets this same id for the make
    // op, so the returned ObjId is the new object's id.
    OpId id = m_state->next_local_id();
    OpAction action = kind == ObjKind::Map ? OpAction::MakeMap : OpAction::MakeList;
    m_state->add_local(Op{action, OpId{map.counter, map.actor}, std::string(key), {}, {}});
    return ObjId{id.counter, id.actor};
}

namespace {

// `end_ok`: whether index == length is allowed (inserting at the end).
base::Status check_list(const Object* obj, ObjId list, std::size_t index, bool end_ok) {
    if (!obj) return std::unexpected(unknown_object(list));
    if (obj->kind != ObjKind::List) return base::fail(base::ErrorKind::Failed, "list op on a map");
    std::size_t length = obj->list->length();
    // With length 3, index 3 is accepted for an insert (end_ok) and refused for a delete; index 4
    // is refused for both.
    if (index > length || (index == length && !end_ok))
        return base::fail(base::ErrorKind::Failed, fmt::format("index {} out of range (length {})", index, length));
    return {};
}

OpId elem_before(const Object* obj, std::size_t index) {
    // Index 0 inserts at the head, written as an OpId with counter 0, which validate_ops treats as
    // no element reference.
    return index == 0 ? OpId{} : obj->list->at(index - 1)->op_id();
}

}  // namespace

base::Status Document::insert(ObjId list, std::size_t index, Scalar value) {
    const Object* obj = m_state->find_object(list);
    TRY_STATUS(check_list(obj, list, index, true));
    m_state->add_local(Op{OpAction::Insert, OpId{list.counter, list.actor}, {}, elem_before(obj, index), std::move(value)});
    return {};
}

base::Result<ObjId> Document::insert_object(ObjId list, std::size_t index, ObjKind kind) {
    const Object* obj = m_state->find_object(list);
    TRY_STATUS(check_list(obj, list, index, true));
    OpId id = m_state->next_local_id();
    OpAction action = kind == ObjKind::Map ? OpAction::InsertMap : OpAction::InsertList;
    m_state->add_local(Op{action, OpId{list.counter, list.actor}, {}, elem_before(obj, index), {}});
    return ObjId{id.counter, id.actor};
}

base::Status Document::delete_key(ObjId map, std::string_view key) {
    const Object* obj = m_state->find_object(map);
    if (!obj) return std::unexpected(unknown_object(map));
    if (obj->kind != ObjKind::Map) return base::fail(base::ErrorKind::Failed, "delete_key on a list");
    const Register* reg = obj->map.find(key);
    // No op is written when the key shows nothing, so deleting an absent key leaves no change
    // behind.
    if (!reg || !reg->present()) return {};  // nothing visible to delete
    m_state->add_local(Op{OpAction::DeleteKey, OpId{map.counter, map.actor}, std::string(key), {}, {}});
    return {};
}

base::Status Document::delete_at(ObjId list, std::size_t index) {
    const Object* obj = m_state->find_object(list);
    TRY_STATUS(check_list(obj, list, index, false));
    // The delete names the element by its op id, which apply_op looks up, not by its index.
    m_state->add_local(Op{OpAction::DeleteElem, OpId{list.counter, list.actor}, {}, obj->list->at(index)->op_id(), {}});
    return {};
}

void Document::commit() { m_state->commit(); }

std::vector<ChangeHash> Document::get_heads() {
    // Committing first puts the pending ops into the heads returned.
    m_state->commit();
    return m_state->heads;
}

const Bytes& Document::actor_id() const { return m_state->actors[m_state->self]; }

std::span<const Change> Document::history() const { return m_state->history; }

std::vector<Change> Document::changes_since(std::span<const ChangeHash> heads) {
    m_state->commit();
    std::vector<Change> out;
    for (std::size_t i : m_state->indices_since(heads)) out.push_back(m_state->history[i]);
    return out;
}

base::Status Document::apply_changes(std::span<const Bytes> changes) {
    // Pending local ops become their own change before any remote op is applied. The loop stops at
    // the first failure, and earlier changes stay applied.
    m_state->commit();
    for (const Bytes& bytes : changes) TRY_STATUS(m_state->receive(bytes));
    return {};
}

base::Status Document::apply_changes(std::span<const Change> changes) {
    m_state->commit();
    for (const Change& change : changes) {
        // The hash is recomputed from the bytes. The decoded author (the first entry of the
        // change's actor table), seq and deps must then match the fields given beside the bytes.
        if (hash_bytes(change.bytes) != change.hash)
            return base::fail(base::ErrorKind::Corrupt,
                              fmt::format("change {} does not match its bytes", hex_from_hash(change.hash)));
        DecodedChange decoded = TRY(decode_change(change.bytes));
        if (decoded.actors[0] != change.actor || decoded.data.seq != change.seq || decoded.data.deps != change.deps)
            return base::fail(base::ErrorKind::Corrupt,
                              fmt::format("change {} claims another author, seq or deps", hex_from_hash(change.hash)));
        TRY_STATUS(m_state->receive_decoded(change.hash, change.bytes, std::move(decoded)));
    }
    return {};
}

std::size_t Document::pending_remote_changes() const { return m_state->buffered.size(); }

Bytes Document::save() {
    m_state->commit();
    // Everything up to the current history size counts as saved, so the next save_incremental
    // starts after it.
    m_state->saved_upto = m_state->history.size();
    return m_state->save_whole();
}

Bytes Document::save_incremental() {
    m_state->commit();
    std::size_t from = m_state->saved_upto;
    // With nothing new since the last save, the result is empty bytes.
    if (from == m_state->history.size()) return {};
    m_state->saved_upto = m_state->history.size();
    return m_state->encode_snapshot(from, m_state->history.size());
}

base::Result<Document> Document::load(std::span<const std::uint8_t> bytes) { return load(bytes, random_actor()); }

base::Result<Document> Document::load(std::span<const std::uint8_t> bytes, Bytes actor) {
    if (bytes.empty()) return base::fail(base::ErrorKind::Corrupt, "empty document bytes");
    Document doc(std::move(actor));
    TRY_STATUS(doc.m_state->load_snapshots(bytes));
    // Loaded changes still waiting for deps mean the bytes are incomplete, so the load fails
    // rather than returning a document without them.
    if (!doc.m_state->buffered.empty())
        return base::fail(base::ErrorKind::Corrupt,
                          fmt::format("saved document lacks changes that {} of its changes depend on",
                                      doc.m_state->buffered.size()));
    // Loaded changes count as saved, so the first save_incremental holds only new ones.
    doc.m_state->saved_upto = doc.m_state->history.size();
    return doc;
}

base::Status Document::load_incremental(std::span<const std::uint8_t> bytes) {
    m_state->commit();
    return m_state->load_snapshots(bytes);
}

}  // namespace crdt
