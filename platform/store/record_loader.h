#pragma once
// Turning a record's stored log into a CRDT document, and merging a later
// part of the log into a document that already holds the earlier part.
// Thread: the caller's; the document is the caller's.

#include "platform/base/result.h"
#include "platform/crdt/document.h"
#include "platform/store/room_backend.h"

namespace persist {

// A new document (with the given actor) holding the snapshot and every row.
// Fails with Corrupt, naming the row, when the snapshot or a row does not
// decode; nothing is returned then.
base::Result<crdt::Document> load_record_document(LogTail tail, crdt::Bytes actor);

// Applies the snapshot's changes and the rows to `document`; changes it
// already holds are ignored. A row that does not decode is skipped (the
// others are still applied) and reported in the returned error.
base::Status merge_log_tail(crdt::Document& document, LogTail tail);

}  // namespace persist
