#pragma once
// Encoding of single ops, shared by the exchange form of a change and the
// saved form of a document. Actor numbers are written as given: the caller
// maps them to the table of the form it writes.

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/crdt/byte_io.h"
#include "platform/crdt/op.h"

namespace crdt {

// `actor_of` maps the op's actor numbers to those of the form written.
void write_op(ByteWriter& out, const Op& op, const std::function<std::uint32_t(std::uint32_t)>& actor_of);
// `actor_count` bounds the actor numbers the op may use.
base::Result<Op> read_op(ByteReader& in, std::size_t actor_count);

// The saved form's denser op encoding, for a run of ops written and read in
// the same order: object and element references are relative to the op's
// own counter, an op on the same object as the op before it says so in a
// flag bit, and map keys are numbered in order of first use.
class PackedOpWriter {
public:
    void write(ByteWriter& out, const Op& op, std::uint64_t counter);

private:
    OpId m_prev_obj{~std::uint64_t{0}, 0};
    std::unordered_map<std::string, std::uint32_t> m_keys;
};

class PackedOpReader {
public:
    explicit PackedOpReader(std::size_t actor_count) : m_actor_count(actor_count) {}
    base::Result<Op> read(ByteReader& in, std::uint64_t counter);

private:
    std::size_t m_actor_count;
    OpId m_prev_obj{~std::uint64_t{0}, 0};
    std::vector<std::string> m_keys;
};

}  // namespace crdt
