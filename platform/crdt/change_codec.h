#pragma once
// The exchange form of one change: the bytes whose SHA-256 is the change's
// hash. The form is canonical (one encoding per change), so two replicas that
// hold the same change hold the same bytes and the same hash.
//
//   "P" 1 | actor count | actors (length, bytes), author first, then in
//   order of first use | seq | start_op | dep count | deps (32 bytes each,
//   ascending) | op count | ops

#include <span>

#include "platform/crdt/op.h"

namespace crdt {

// `actors` is the table the change's actor numbers index.
Bytes encode_change(const ChangeData& change, std::span<const Bytes> actors);

struct DecodedChange {
    std::vector<Bytes> actors;  // the change's own table; author first
    ChangeData data;            // actor numbers index `actors`
};
// Fails with ErrorKind::Corrupt on bytes that do not decode or that are not
// in the canonical form.
base::Result<DecodedChange> decode_change(std::span<const std::uint8_t> bytes);

std::string hex_from_bytes(std::span<const std::uint8_t> bytes);
ChangeHash hash_bytes(std::span<const std::uint8_t> bytes);

inline constexpr std::size_t kMaxActorBytes = 64;

}  // namespace crdt
