#pragma once
// What one writer committed to the room, record by record: the changes its
// own actor made, gathered from the document's history as it grows, so they
// can be looked for in the room after a reload.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/base/result.h"
#include "platform/crdt/document.h"
#include "platform/store/record_id.h"

namespace persist {
class RecordSet;
}

namespace pdf_viewer::monkey {

class RoomLedger {
public:
    // Takes the changes `records`' current document gained since the last
    // look. Call it before the set may switch records and after each change.
    void observe(persist::RecordSet& records, const std::optional<record::RecordDescriptor>& descriptor);

    // Opens the room file afresh and answers how many of the noted changes
    // it lacks, with a line per record that lacks any; fails when the room or
    // a record cannot be read.
    base::Result<std::size_t> missing_after_reload(const std::filesystem::path& room, std::string& report) const;

    std::size_t change_count() const;
    // How many of the changes noted for `record` `doc` lacks.
    std::size_t missing_from(const std::string& record, const crdt::Document& doc) const;

private:
    struct Entry {
        record::RecordDescriptor descriptor;
        std::set<crdt::ChangeHash> changes;
    };
    std::map<std::string, Entry> m_records;  // by record id
    std::optional<std::string> m_current;
    const crdt::Document* m_document = nullptr;  // identity only, never read through
    std::size_t m_seen = 0;                      // history entries already looked at
};

}  // namespace pdf_viewer::monkey
