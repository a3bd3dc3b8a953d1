/*
 * Builds a CRDT document from a record's log tail, which is an optional snapshot followed by rows,
 * or merges such a tail into a document the caller already holds. Both paths use apply_rows. It
 * applies the whole batch of row bytes at once and falls back to one row at a time when the batch
 * fails, so one undecodable row does not keep out the rest. The first bad row is named in a
 * Corrupt error.
 */
#include "platform/store/record_loader.h"

#include <vector>

namespace persist {

namespace {

base::Result<crdt::Document> load_snapshot(const Snapshot& snapshot, crdt::Bytes actor) {
    auto loaded = crdt::Document::load(snapshot.bytes, std::move(actor));
    if (!loaded)
        return std::unexpected(base::prefixed(std::move(loaded.error()),
                                              fmt::format("snapshot up to row {}", snapshot.covers_row)));
    return std::move(*loaded);
}

// Applies rows one batch at a time; when the batch is refused, applies them
// one by one so that only the bad rows are left out.
base::Status apply_rows(crdt::Document& document, std::vector<ChangeRow>& rows) {
    std::vector<crdt::Bytes> bytes;
    bytes.reserve(rows.size());
    // Moves each row's bytes out, leaving them empty; afterwards only row_id is read from rows.
    for (auto& row : rows) bytes.push_back(std::move(row.bytes));
    if (document.apply_changes(std::span<const crdt::Bytes>(bytes))) return {};

    std::optional<base::Error> first_error;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto applied = document.apply_changes(std::span<const crdt::Bytes>(&bytes[i], 1));
        if (!applied && !first_error)
            first_error = base::prefixed(std::move(applied.error()), fmt::format("change row {}", rows[i].row_id));
    }
    if (first_error) {
        // Corrupt replaces whatever kind the document reported.
        first_error->kind = base::ErrorKind::Corrupt;
        return std::unexpected(std::move(*first_error));
    }
    return {};
}

}  // namespace

base::Result<crdt::Document> load_record_document(LogTail tail, crdt::Bytes actor) {
    crdt::Document document = tail.snapshot ? TRY(load_snapshot(*tail.snapshot, std::move(actor)))
                                            : crdt::Document(std::move(actor));
    TRY_STATUS(apply_rows(document, tail.rows));
    return document;
}

base::Status merge_log_tail(crdt::Document& document, LogTail tail) {
    std::optional<base::Error> error;
    if (tail.snapshot) {
        // The snapshot is loaded into a throwaway document with a fresh actor, and only its
        // history is applied, so the caller's document keeps its own actor.
        auto snapshot = load_snapshot(*tail.snapshot, crdt::Document().actor_id());
        if (snapshot) {
            auto history = snapshot->history();
            auto applied = document.apply_changes(history);
            if (!applied) error = std::move(applied.error());
        } else {
            error = std::move(snapshot.error());
        }
    }
    // Rows are applied even when the snapshot failed. The snapshot's error is kept ahead of a row
    // error.
    auto rows = apply_rows(document, tail.rows);
    if (!rows && !error) error = std::move(rows.error());
    if (error) return std::unexpected(std::move(*error));
    return {};
}

}  // namespace persist
