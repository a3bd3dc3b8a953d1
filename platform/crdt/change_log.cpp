// Changes, heads and the causal delivery of remote changes.
#include <algorithm>
#include <deque>

#include "platform/crdt/document_state.h"

namespace crdt {

// Turns the pending ops into one local change. Its seq is one past the author's last, and its deps
// are the current heads, so it follows everything this document has seen. It is encoded and hashed
// before being recorded, because the hash is its key in the index and among the heads.
void Document::State::commit() {
    if (pending.empty()) return;
    ChangeData c;
    c.author = self;
    c.seq = last_seq[self] + 1;
    c.start_op = pending_start;
    c.deps = heads;
    c.ops = std::move(pending);
    // The moved-from vector is cleared so that pending is empty for certain, and add_local starts
    // a new change on the next write.
    pending.clear();
    Bytes bytes = encode_change(c, actors);
    ChangeHash hash = hash_bytes(bytes);
    record_change(hash, std::move(bytes), std::move(c));
    seal_full_chunks();
}

// Every dep must already be in by_hash, since its position is read unchecked; commit and the
// receive path reach here only when that holds. Each dep stops being a head and the new hash
// joins, keeping heads sorted for binary search. Dep positions are stored flat, with dep_starts
// holding each change's end offset.
void Document::State::record_change(const ChangeHash& hash, Bytes bytes, ChangeData data) {
    for (const ChangeHash& d : data.deps) {
        auto it = std::lower_bound(heads.begin(), heads.end(), d);
        if (it != heads.end() && *it == d) heads.erase(it);
        dep_positions.push_back(*by_hash.find(d));
    }
    dep_starts.push_back(static_cast<std::uint32_t>(dep_positions.size()));
    heads.insert(std::lower_bound(heads.begin(), heads.end(), hash), hash);
    last_seq[data.author] = data.seq;
    // The deps live in the exchange form only; the decoded form keeps the rest.
    history.push_back(Change{hash, actors[data.author], data.seq, std::move(data.deps), std::move(bytes)});
    data.deps.clear();
    history_data.push_back(std::move(data));
    by_hash.add(hash, static_cast<std::uint32_t>(history.size() - 1));
}

// Walks deps backwards from the known hashes, marking every change they reach; hashes this
// document lacks are skipped. What stays unmarked, taken in history order (which is causal), is
// what a holder of `known` lacks. With `known` empty, every index is returned.
std::vector<std::size_t> Document::State::indices_since(std::span<const ChangeHash> known) const {
    std::vector<bool> reached(history.size(), false);
    std::vector<std::uint32_t> stack;
    for (const ChangeHash& h : known)
        if (auto at = by_hash.find(h)) stack.push_back(*at);
    while (!stack.empty()) {
        std::uint32_t i = stack.back();
        stack.pop_back();
        if (reached[i]) continue;
        reached[i] = true;
        for (std::uint32_t d : deps_of(i)) stack.push_back(d);
    }
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < history.size(); ++i)
        if (!reached[i]) out.push_back(i);
    return out;
}

base::Status Document::State::receive(std::span<const std::uint8_t> bytes) {
    ChangeHash hash = hash_bytes(bytes);
    // Hashing the raw bytes first lets a duplicate, applied or buffered, be dropped without
    // decoding it.
    if (by_hash.contains(hash) || buffered.count(hash)) return {};
    DecodedChange decoded = TRY(decode_change(bytes));
    return receive_decoded(hash, Bytes(bytes.begin(), bytes.end()), std::move(decoded));
}

base::Status Document::State::receive_decoded(const ChangeHash& hash, Bytes bytes, DecodedChange decoded) {
    // Checked again because apply_changes of exchange-form changes enters here directly, without
    // receive.
    if (by_hash.contains(hash) || buffered.count(hash)) return {};
    std::size_t missing = 0;
    for (const ChangeHash& d : decoded.data.deps)
        if (!by_hash.contains(d)) ++missing;
    // A change with missing deps is parked under each missing hash, with a count of how many it
    // still needs.
    if (missing > 0) {
        for (const ChangeHash& d : decoded.data.deps)
            if (!by_hash.contains(d)) waiting[d].push_back(hash);
        buffered.emplace(hash, BufferedChange{std::move(bytes), std::move(decoded), missing});
        return {};
    }
    TRY_STATUS(apply_decoded(hash, std::move(bytes), std::move(decoded)));
    // Applying this change may complete changes that were buffered on it.
    return release_waiters(hash);
}

base::Status Document::State::apply_decoded(const ChangeHash& hash, Bytes bytes, DecodedChange decoded) {
    std::vector<std::uint32_t> global(decoded.actors.size());
    for (std::size_t i = 0; i < decoded.actors.size(); ++i) global[i] = ensure_actor(decoded.actors[i]);
    ChangeData& c = decoded.data;
    renumber_actors(c, global);
    return apply_ready(hash, std::move(bytes), std::move(c));
}

base::Status Document::State::apply_ready(const ChangeHash& hash, Bytes bytes, ChangeData data) {
    const Bytes& author = actors[data.author];
    // Per actor, seq must be exactly one past the last applied: with last_seq 3 only seq 4 is
    // accepted. Op counters must start past the last one used.
    if (data.seq != last_seq[data.author] + 1)
        return base::fail(base::ErrorKind::Corrupt,
                          fmt::format("change {} of actor {} out of sequence (expected {})", data.seq,
                                      hex_from_bytes(author), last_seq[data.author] + 1));
    if (data.start_op <= last_op[data.author])
        return base::fail(base::ErrorKind::Corrupt,
                          fmt::format("change {} of actor {} reuses op counters", data.seq, hex_from_bytes(author)));
    TRY_STATUS(validate_ops(data));
    for (std::size_t i = 0; i < data.ops.size(); ++i) apply_op(data.ops[i], OpId{data.start_op + i, data.author});
    last_op[data.author] = data.start_op + data.ops.size() - 1;
    record_change(hash, std::move(bytes), std::move(data));
    return {};
}

base::Status Document::State::release_waiters(const ChangeHash& applied) {
    // Iterative, so a long chain of buffered changes does not recurse.
    base::Status first_error;
    if (waiting.empty()) return first_error;
    std::deque<ChangeHash> done{applied};
    while (!done.empty()) {
        ChangeHash h = done.front();
        done.pop_front();
        auto w = waiting.find(h);
        if (w == waiting.end()) continue;
        std::vector<ChangeHash> waiters = std::move(w->second);
        waiting.erase(w);
        for (const ChangeHash& waiter : waiters) {
            auto b = buffered.find(waiter);
            // Each arrival of a dep lowers the count, and the change is applied only at zero. A
            // waiter that applied is queued so its own waiters are checked next. One that fails
            // stays out of the history, its dependents stay buffered, and only the first error is
            // returned.
            if (b == buffered.end() || --b->second.missing > 0) continue;
            BufferedChange ready = std::move(b->second);
            buffered.erase(b);
            auto status = apply_decoded(waiter, std::move(ready.bytes), std::move(ready.decoded));
            if (!status && first_error.has_value()) first_error = std::move(status);
            if (by_hash.contains(waiter)) done.push_back(waiter);
        }
    }
    return first_error;
}

}  // namespace crdt
