/*
 * Encodes and decodes single ops in two forms. write_op and read_op put absolute ids and the full
 * key text in every op. PackedOpWriter and PackedOpReader carry state across a run of ops: a
 * repeated object becomes a flag bit, ids are written relative to the op's own counter, and
 * repeated map keys become numbers. Both forms start with one byte that holds the action in bits
 * 0-2 and the scalar tag from bit 3 up.
 */
#include "platform/crdt/op_codec.h"

#include <cmath>

namespace crdt {
namespace {

// Scalar tags, stored in the high bits of an op's first byte.
enum ScalarTag : std::uint8_t {
    kNull = 0,
    kFalse = 1,
    kTrue = 2,
    kString = 3,
    kInt = 4,
    kUint = 5,
    kDouble = 6,
    kCents = 7,  // a double that is exactly n / 100: coordinates take 2-3 bytes instead of 8
};

bool cents_from_double(double d, std::int64_t& cents) {
    if (!std::isfinite(d) || std::fabs(d) > 1e13) return false;
    auto n = static_cast<std::int64_t>(std::llround(d * 100.0));
    double back = static_cast<double>(n) / 100.0;
    if (std::memcmp(&back, &d, sizeof d) != 0) return false;  // also keeps -0.0 raw
    cents = n;
    return true;
}

// Maps the Scalar variant index to a tag: 0 is null, 1 string, 2 signed, 3 unsigned and 4 double
// (cents form when it qualifies). Any other index is read as a bool.
std::uint8_t tag_from_scalar(const Scalar& v) {
    switch (v.index()) {
        case 0: return kNull;
        case 1: return kString;
        case 2: return kInt;
        case 3: return kUint;
        case 4: {
            std::int64_t cents;
            return cents_from_double(std::get<double>(v), cents) ? kCents : kDouble;
        }
        default: return std::get<bool>(v) ? kTrue : kFalse;
    }
}

void write_id(ByteWriter& out, OpId id, const std::function<std::uint32_t(std::uint32_t)>& actor_of) {
    out.uvarint(id.counter);
    if (id.counter != 0) out.uvarint(actor_of(id.actor));
}

// Rejects counters above the 40-bit key space and actor numbers outside the table, so every
// decoded id fits key_from_id and indexes an actor.
base::Result<OpId> read_id(ByteReader& in, std::size_t actor_count) {
    OpId id;
    id.counter = TRY(in.uvarint());
    if (id.counter == 0) return id;
    if (id.counter > kMaxCounter) return base::fail(base::ErrorKind::Corrupt, "op counter out of range");
    std::uint64_t actor = TRY(in.uvarint());
    if (actor >= actor_count)
        return base::fail(base::ErrorKind::Corrupt, fmt::format("actor number {} of {}", actor, actor_count));
    id.actor = static_cast<std::uint32_t>(actor);
    return id;
}

// Null and the two bool tags carry their value in the tag itself, so nothing is written for them.
void write_scalar(ByteWriter& out, std::uint8_t tag, const Scalar& value) {
    switch (tag) {
        case kString: out.text(std::get<std::string>(value)); break;
        case kInt: out.svarint(std::get<std::int64_t>(value)); break;
        case kUint: out.uvarint(std::get<std::uint64_t>(value)); break;
        case kDouble: out.f64(std::get<double>(value)); break;
        case kCents: {
            std::int64_t cents = 0;
            cents_from_double(std::get<double>(value), cents);
            out.svarint(cents);
            break;
        }
        default: break;
    }
}

base::Result<Scalar> read_scalar(ByteReader& in, std::uint8_t tag) {
    switch (tag) {
        case kNull: return Scalar(Null{});
        case kFalse: return Scalar(false);
        case kTrue: return Scalar(true);
        case kString: return Scalar(std::string(TRY(in.text())));
        case kInt: return Scalar(TRY(in.svarint()));
        case kUint: return Scalar(TRY(in.uvarint()));
        // A raw double that the cents form could hold is refused, so each double has one encoding
        // and a re-encoded change hashes the same.
        case kDouble: {
            double d = TRY(in.f64());
            std::int64_t cents;
            if (cents_from_double(d, cents))
                return base::fail(base::ErrorKind::Corrupt, "double not in its shortest form");
            return Scalar(d);
        }
        // The round trip refuses any count whose double does not map back to it, such as
        // magnitudes past the 1e13 bound.
        case kCents: {
            std::int64_t cents = TRY(in.svarint());
            double d = static_cast<double>(cents) / 100.0;
            std::int64_t again;
            if (!cents_from_double(d, again) || again != cents)
                return base::fail(base::ErrorKind::Corrupt, "bad decimal value");
            return Scalar(d);
        }
        default: return base::fail(base::ErrorKind::Corrupt, fmt::format("unknown value tag {}", tag));
    }
}

// A reference relative to the referring op's counter: 0 for the root or the
// list head, else the distance back (at least 1) and the actor.
void write_relative(ByteWriter& out, OpId id, std::uint64_t counter) {
    if (id.counter == 0) {
        out.uvarint(0);
        return;
    }
    out.uvarint(counter - id.counter);
    out.uvarint(id.actor);
}

// back must be below counter, so the referenced counter is at least 1 and strictly earlier than
// the referring op's. Example: at counter 10, back 3 gives counter 7.
base::Result<OpId> read_relative(ByteReader& in, std::uint64_t counter, std::size_t actor_count) {
    std::uint64_t back = TRY(in.uvarint());
    if (back == 0) return OpId{};
    if (back >= counter) return base::fail(base::ErrorKind::Corrupt, "reference to an op that cannot precede it");
    std::uint64_t actor = TRY(in.uvarint());
    if (actor >= actor_count)
        return base::fail(base::ErrorKind::Corrupt, fmt::format("actor number {} of {}", actor, actor_count));
    return OpId{counter - back, static_cast<std::uint32_t>(actor)};
}

// Bit 7 of the packed first byte means the op's object equals the previous op's, and no object
// reference follows.
constexpr std::uint8_t kSameObject = 0x80;

}  // namespace

// m_prev_obj starts with an all-ones counter that no real id has, so the first op always writes
// its object. A key seen before is written as its number. A new key is written as the next number,
// which equals the count so far, followed by its text; that equality tells the reader to append
// the key.
void PackedOpWriter::write(ByteWriter& out, const Op& op, std::uint64_t counter) {
    std::uint8_t tag = has_scalar(op.action) ? tag_from_scalar(op.value) : 0;
    bool same = op.obj == m_prev_obj;
    out.byte(static_cast<std::uint8_t>(static_cast<std::uint8_t>(op.action) | (tag << 3) | (same ? kSameObject : 0)));
    if (!same) write_relative(out, op.obj, counter);
    m_prev_obj = op.obj;
    if (is_map_action(op.action)) {
        if (auto it = m_keys.find(op.key); it != m_keys.end()) {
            out.uvarint(it->second);
        } else {
            out.uvarint(m_keys.size());
            out.text(op.key);
            m_keys.emplace(op.key, static_cast<std::uint32_t>(m_keys.size()));
        }
    } else {
        write_relative(out, op.elem, counter);
    }
    if (has_scalar(op.action)) write_scalar(out, tag, op.value);
}

// Ops must be read in the order they were written and with the same counters, since the previous
// object and the key table carry from op to op.
base::Result<Op> PackedOpReader::read(ByteReader& in, std::uint64_t counter) {
    Op op;
    std::uint8_t first = TRY(in.byte());
    op.action = static_cast<OpAction>(first & 7);
    std::uint8_t tag = (first >> 3) & 15;
    if (tag != 0 && !has_scalar(op.action))
        return base::fail(base::ErrorKind::Corrupt, "value on an op that takes none");
    if (first & kSameObject) {
        // Only the initial sentinel has this counter, so a flag on the first op has nothing to
        // repeat.
        if (m_prev_obj.counter == ~std::uint64_t{0})
            return base::fail(base::ErrorKind::Corrupt, "no previous object to refer to");
        op.obj = m_prev_obj;
    } else {
        op.obj = TRY(read_relative(in, counter, m_actor_count));
    }
    m_prev_obj = op.obj;
    if (is_map_action(op.action)) {
        std::uint64_t index = TRY(in.uvarint());
        if (index > m_keys.size()) return base::fail(base::ErrorKind::Corrupt, "unknown key number");
        if (index == m_keys.size()) m_keys.emplace_back(TRY(in.text()));
        op.key = m_keys[index];
    } else {
        op.elem = TRY(read_relative(in, counter, m_actor_count));
        // The head is a valid place to insert after, but it is not an element that can be deleted.
        if (op.action == OpAction::DeleteElem && op.elem.counter == 0)
            return base::fail(base::ErrorKind::Corrupt, "delete of the list head");
    }
    if (has_scalar(op.action)) op.value = TRY(read_scalar(in, tag));
    return op;
}

void write_op(ByteWriter& out, const Op& op, const std::function<std::uint32_t(std::uint32_t)>& actor_of) {
    std::uint8_t tag = has_scalar(op.action) ? tag_from_scalar(op.value) : 0;
    out.byte(static_cast<std::uint8_t>(static_cast<std::uint8_t>(op.action) | (tag << 3)));
    write_id(out, op.obj, actor_of);
    if (is_map_action(op.action))
        out.text(op.key);
    else
        write_id(out, op.elem, actor_of);
    if (has_scalar(op.action)) write_scalar(out, tag, op.value);
}

base::Result<Op> read_op(ByteReader& in, std::size_t actor_count) {
    Op op;
    std::uint8_t first = TRY(in.byte());
    op.action = static_cast<OpAction>(first & 7);
    // Here every bit above the action belongs to the tag, since no flag bit shares the byte.
    std::uint8_t tag = first >> 3;
    if (tag != 0 && !has_scalar(op.action))
        return base::fail(base::ErrorKind::Corrupt, "value on an op that takes none");
    op.obj = TRY(read_id(in, actor_count));
    if (is_map_action(op.action)) {
        op.key = std::string(TRY(in.text()));
    } else {
        op.elem = TRY(read_id(in, actor_count));
        if (op.action == OpAction::DeleteElem && op.elem.counter == 0)
            return base::fail(base::ErrorKind::Corrupt, "delete of the list head");
    }
    if (has_scalar(op.action)) op.value = TRY(read_scalar(in, tag));
    return op;
}

}  // namespace crdt
