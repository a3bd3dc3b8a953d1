#pragma once
// Encoding of single ops, shared by the exchange form of a change and the
// saved form of a document. Actor numbers are written as given: the caller
// maps them to the table of the form it writes.

#include "platform/crdt/byte_io.h"
#include "platform/crdt/op.h"

namespace crdt {

void write_op(ByteWriter& out, const Op& op);
// `actor_count` bounds the actor numbers the op may use.
base::Result<Op> read_op(ByteReader& in, std::size_t actor_count);

}  // namespace crdt
