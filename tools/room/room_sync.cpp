#include "tools/room/room_sync.h"

#include <fmt/format.h>

#include "platform/store/record_loader.h"

namespace pdf_viewer::tools {

base::Status copy_room(persist::RoomBackend& from, persist::RoomBackend& to, std::FILE* out) {
    std::size_t changes = 0, records = 0, blobs = 0;
    for (const auto& info : TRY(from.records())) {
        if (!info.kind.empty())
            TRY_STATUS(to.ensure_record({info.id, info.kind, info.key, info.related, info.relation, {}}));
        // Loading the log gives each change in its exchange form, whether it
        // sits in a row or in a compacted snapshot; a damaged log stops the copy.
        auto tail = TRY(from.read_log(info.id, 0));
        auto document = TRY(persist::load_record_document(std::move(tail), crdt::Document().actor_id()));
        const auto history = document.history();
        persist::RecordChanges batch{info.id, std::vector<crdt::Change>(history.begin(), history.end())};
        TRY_STATUS(to.append_changes(std::span(&batch, 1)));
        changes += batch.changes.size();
        ++records;
    }
    for (const auto& hash : TRY(from.blob_hashes_after(0)).hashes) {
        if (TRY(to.has_blob(hash))) continue;
        auto bytes = TRY(from.get_blob(hash));
        if (!bytes) continue;
        TRY_STATUS(to.put_blob(hash, *bytes));
        ++blobs;
    }
    fmt::print(out, "{} records with {} changes in step; {} blobs copied\n", records, changes, blobs);
    return {};
}

}  // namespace pdf_viewer::tools
