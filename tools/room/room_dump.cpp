/*
 * Reads the record's whole log from the start, rebuilds its review document under a fresh actor
 * id, and returns that review's JSON dump as one string.
 */
#include "tools/room/room_dump.h"

#include <nlohmann/json.hpp>

#include "document/review_dump.h"
#include "platform/store/record_loader.h"

namespace pdf_viewer::tools {

base::Result<std::string> dump_review(persist::RoomBackend& room, const record::RecordId& id) {
    auto tail = TRY(room.read_log(id, 0));
    auto document = TRY(persist::load_record_document(std::move(tail), crdt::Document().actor_id()));
    return document::dump_review_json(document).dump();
}

}  // namespace pdf_viewer::tools
