#pragma once
// An op-based JSON CRDT document: maps, lists and scalars, with changes,
// heads, merge, save and load. Thread: one thread at a time (the owner's).
//
// Model. Every op has an id (counter, actor). A map key is a multi-value
// register whose visible value is the one with the greatest op id; lists are
// RGA sequences. Local writes are pending until committed; pending ops become
// one change on commit(), when heads are read, and on save. A change carries
// its actor, sequence number, dependencies (the heads it was made on) and its
// SHA-256 hash over its encoded bytes, so a forged or corrupt change is refused.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/result.h"

namespace crdt {

using Bytes = std::vector<std::uint8_t>;
using ChangeHash = std::array<std::uint8_t, 32>;

// Lower-case hex of a change hash (64 digits), for logs and tools.
std::string hex_from_hash(const ChangeHash& hash);

enum class ObjKind { Map, List };

// A handle to a map or list of this document. Cheap to copy and compare;
// meaningful only for the document that returned it.
struct ObjId {
    std::uint64_t counter = 0;  // 0 for the root map
    std::uint32_t actor = 0;    // index into the document's actor table
    bool operator==(const ObjId&) const = default;
};
inline constexpr ObjId kRoot{};

struct Null {
    bool operator==(const Null&) const = default;
};
// Scalars. Unsigned integers are never written by this program but are read
// when another writer stored them.
using Scalar = std::variant<Null, std::string, std::int64_t, std::uint64_t, double, bool>;

struct ObjRef {
    ObjId id;
    ObjKind kind;
    bool operator==(const ObjRef&) const = default;
};
// The current value under a key or at an index.
using Value = std::variant<Scalar, ObjRef>;

struct Object;  // the materialised state of one map or list (private)

// Borrowed read views for hot loops, such as reading a whole list of maps
// every frame without copying values. A view is valid until the document
// next changes; an empty view (of an unknown object or of the wrong kind)
// answers as an empty object.
class ListView;

// Keys read together from many maps written by the same code, such as every
// annotation of a review (see MapView::scalars). It remembers where each key
// sat in the last map read, so maps of one shape cost one comparison per key.
class KeyList {
public:
    KeyList(std::initializer_list<std::string_view> keys);
    std::size_t size() const { return m_keys.size(); }

private:
    friend class MapView;
    std::vector<std::string> m_keys;
    std::vector<std::uint64_t> m_heads;  // a short form of each key, compared first
    std::vector<std::uint32_t> m_hints;  // where each key was found last
};

class MapView {
public:
    MapView() = default;
    explicit operator bool() const { return m_obj != nullptr; }
    // The scalar under `key`; nullptr when the key is absent or holds an object.
    const Scalar* scalar(std::string_view key) const;
    std::optional<Value> get(std::string_view key) const;
    // scalar(key) for each of `keys` at once: out[i] answers keys[i]; `out`
    // holds keys.size() entries.
    void scalars(KeyList& keys, std::span<const Scalar*> out) const;
    MapView map(std::string_view key) const;  // the nested map under `key`
    ListView list(std::string_view key) const;  // the nested list under `key`
    // Moves whenever a key of this map is put or deleted (not when an object
    // nested in it changes). No two states of any map in this process share a
    // version, so a reader may keep what it read from a map, and the scalars
    // it pointed to, for as long as the map and its version are the same.
    // 0 for an empty view.
    std::uint64_t version() const;
    // The same map of the same document (two empty views are equal).
    bool operator==(const MapView&) const = default;

private:
    friend class Document;
    friend class ListView;
    explicit MapView(const Object* obj) : m_obj(obj) {}
    const Object* m_obj = nullptr;  // borrowed from the document
};

class ListView {
public:
    ListView() = default;
    explicit operator bool() const { return m_obj != nullptr; }
    std::size_t size() const;
    const Scalar* scalar(std::size_t index) const;  // nullptr when out of range or an object
    std::optional<Value> get(std::size_t index) const;
    MapView map(std::size_t index) const;  // empty unless the element is a map
    // The index of the first element that is a map whose `key` holds the
    // string `text`, such as the element with a given "id"; nullopt when
    // there is none. Cheaper than reading map(i).scalar(key) in a loop: it
    // compares a hash stored with each string before the string itself.
    std::optional<std::size_t> find_text(std::string_view key, std::string_view text) const;

private:
    friend class Document;
    friend class MapView;
    explicit ListView(const Object* obj) : m_obj(obj) {}
    const Object* m_obj = nullptr;  // borrowed from the document
};

// One committed change in its exchange form.
struct Change {
    ChangeHash hash;
    Bytes actor;                    // the author's actor id
    std::uint64_t seq = 0;          // 1-based per actor
    std::vector<ChangeHash> deps;   // heads it was made on
    Bytes bytes;                    // encoded change; hash == SHA-256(bytes)
};

class Document {
public:
    // A new empty document with a random 16-byte actor id.
    Document();
    explicit Document(Bytes actor);
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;

    // Reading: the current state, pending local ops included.
    std::optional<Value> get(ObjId map, std::string_view key) const;
    std::optional<Value> get(ObjId list, std::size_t index) const;
    std::size_t length(ObjId list) const;       // 0 for a map or unknown id
    std::vector<std::string> keys(ObjId map) const;  // visible keys, sorted
    std::string object_id_text(ObjId id) const;  // "counter@actorhex", "_root"
    std::string to_json() const;                  // whole document, for debugging
    MapView map_view(ObjId map) const;
    ListView list_view(ObjId list) const;

    // Writing. Fails (changing nothing) on an unknown object, an object of the
    // wrong kind or an index out of range.
    base::Status put(ObjId map, std::string_view key, Scalar value);
    base::Result<ObjId> put_object(ObjId map, std::string_view key, ObjKind kind);
    base::Status insert(ObjId list, std::size_t index, Scalar value);
    base::Result<ObjId> insert_object(ObjId list, std::size_t index, ObjKind kind);
    base::Status delete_key(ObjId map, std::string_view key);
    base::Status delete_at(ObjId list, std::size_t index);

    // History. commit() turns pending ops into one change (no-op when none).
    void commit();
    std::vector<ChangeHash> get_heads();  // commits first; sorted
    const Bytes& actor_id() const;

    // Every change this document holds, local and remote, in the causal order
    // in which it was applied. Stable: entries are only appended, so a writer
    // can remember how many it has persisted. Does not commit.
    std::span<const Change> history() const;

    // Sync. changes_since: the changes not reachable from `heads` (what a
    // peer that has `heads` lacks), in causal order; commits first.
    std::vector<Change> changes_since(std::span<const ChangeHash> heads);
    // Applies encoded changes from a peer in any order: duplicates are
    // ignored, changes whose dependencies are missing wait until they arrive.
    // Fails on bytes that do not decode or whose hash does not match; the
    // changes applied before the bad one stay applied.
    base::Status apply_changes(std::span<const Bytes> changes);
    std::size_t pending_remote_changes() const;  // buffered, missing deps
    // The same for changes in their exchange form, as a room stores them:
    // also refuses a change whose hash, author, seq or deps disagree with
    // its bytes.
    base::Status apply_changes(std::span<const Change> changes);

    // Persistence. save(): the whole document, compact. save_incremental():
    // the changes since the previous save or save_incremental. load() accepts
    // either form and any concatenation of them.
    Bytes save();
    Bytes save_incremental();
    static base::Result<Document> load(std::span<const std::uint8_t> bytes);
    static base::Result<Document> load(std::span<const std::uint8_t> bytes, Bytes actor);
    base::Status load_incremental(std::span<const std::uint8_t> bytes);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace crdt
