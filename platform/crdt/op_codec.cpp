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

void write_id(ByteWriter& out, OpId id) {
    out.uvarint(id.counter);
    if (id.counter != 0) out.uvarint(id.actor);
}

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

}  // namespace

void write_op(ByteWriter& out, const Op& op) {
    std::uint8_t tag = has_scalar(op.action) ? tag_from_scalar(op.value) : 0;
    out.byte(static_cast<std::uint8_t>(static_cast<std::uint8_t>(op.action) | (tag << 3)));
    write_id(out, op.obj);
    if (is_map_action(op.action))
        out.text(op.key);
    else
        write_id(out, op.elem);
    if (!has_scalar(op.action)) return;
    switch (tag) {
        case kString: out.text(std::get<std::string>(op.value)); break;
        case kInt: out.svarint(std::get<std::int64_t>(op.value)); break;
        case kUint: out.uvarint(std::get<std::uint64_t>(op.value)); break;
        case kDouble: out.f64(std::get<double>(op.value)); break;
        case kCents: {
            std::int64_t cents = 0;
            cents_from_double(std::get<double>(op.value), cents);
            out.svarint(cents);
            break;
        }
        default: break;
    }
}

base::Result<Op> read_op(ByteReader& in, std::size_t actor_count) {
    Op op;
    std::uint8_t first = TRY(in.byte());
    op.action = static_cast<OpAction>(first & 7);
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
    if (!has_scalar(op.action)) return op;
    switch (tag) {
        case kNull: op.value = Null{}; break;
        case kFalse: op.value = false; break;
        case kTrue: op.value = true; break;
        case kString: op.value = std::string(TRY(in.text())); break;
        case kInt: op.value = TRY(in.svarint()); break;
        case kUint: op.value = TRY(in.uvarint()); break;
        case kDouble: {
            double d = TRY(in.f64());
            std::int64_t cents;
            if (cents_from_double(d, cents))
                return base::fail(base::ErrorKind::Corrupt, "double not in its shortest form");
            op.value = d;
            break;
        }
        case kCents: {
            std::int64_t cents = TRY(in.svarint());
            double d = static_cast<double>(cents) / 100.0;
            std::int64_t again;
            if (!cents_from_double(d, again) || again != cents)
                return base::fail(base::ErrorKind::Corrupt, "bad decimal value");
            op.value = d;
            break;
        }
        default: return base::fail(base::ErrorKind::Corrupt, fmt::format("unknown value tag {}", tag));
    }
    return op;
}

}  // namespace crdt
