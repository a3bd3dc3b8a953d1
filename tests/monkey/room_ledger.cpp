/*
 * Keeps, for each record id, a descriptor and the set of change hashes that one document's own
 * actor committed, so they can later be looked for elsewhere. observe walks the current document's
 * history from a cursor, m_seen, and so each call takes in only the entries added since the last
 * call. missing_after_reload reopens the room file, switches to each noted record by its stored
 * descriptor and counts the noted hashes that the reloaded history lacks. missing_from makes the
 * same count against a document the caller passes in.
 */
#include "tests/monkey/room_ledger.h"

#include <fmt/format.h>

#include "platform/store/open_room.h"
#include "platform/store/record_set.h"

namespace pdf_viewer::monkey {

void RoomLedger::observe(persist::RecordSet& records, const std::optional<record::RecordDescriptor>& descriptor) {
    const auto identity = records.identity();
    // A set with no current record has nothing to note, and the cursor is left as it was.
    if (!identity) return;
    crdt::Document& doc = records.document();
    // m_seen indexes one document's history, so it restarts at 0 when the record or the document
    // object changes. Comparing the pointer catches a new document under the same id. Rescanning
    // is harmless because the hash set drops duplicates.
    if (m_current != identity->value || m_document != &doc) {
        m_current = identity->value;
        m_document = &doc;
        m_seen = 0;
    }
    auto [it, fresh] = m_records.try_emplace(identity->value);
    // The descriptor is set once. The passed one is taken only if it names this record; otherwise
    // only the id is kept, and that descriptor is what switch_to receives on reload.
    if (fresh || it->second.descriptor.id.value.empty()) {
        if (descriptor && descriptor->id == *identity) it->second.descriptor = *descriptor;
        else it->second.descriptor.id = *identity;
    }
    const auto history = doc.history();
    const crdt::Bytes& actor = doc.actor_id();
    // Only entries by this document's actor are noted, so changes merged in from another writer
    // are never counted. For example, with 5 entries and m_seen at 3, entries 3 and 4 are examined
    // and m_seen ends at 5.
    for (; m_seen < history.size(); ++m_seen)
        if (history[m_seen].actor == actor) it->second.changes.insert(history[m_seen].hash);
}

base::Result<std::size_t> RoomLedger::missing_after_reload(const std::filesystem::path& room, std::string& report) const {
    auto opened = persist::open_room_file(room, persist::CreateFile::No);
    if (!opened) return std::unexpected(opened.error());
    std::size_t missing = 0;
    for (const auto& [id, entry] : m_records) {
        // A record with no noted changes is skipped, so it never has to be readable for the check
        // to pass.
        if (entry.changes.empty()) continue;
        // A record that cannot be switched to fails the whole call rather than counting as
        // missing.
        if (auto switched = opened->records->switch_to(entry.descriptor); !switched)
            return base::fail(fmt::format("reading record {} again: {}", id, switched.error().message));
        std::set<crdt::ChangeHash> stored;
        for (const crdt::Change& change : opened->records->document().history()) stored.insert(change.hash);
        std::size_t lacking = 0;
        // The comparison adds 1 for each noted hash that is absent from the reloaded history.
        for (const crdt::ChangeHash& hash : entry.changes) lacking += stored.count(hash) == 0;
        if (lacking > 0)
            report += fmt::format("record {}: {} of {} changes are not in the room\n", id, lacking, entry.changes.size());
        missing += lacking;
    }
    return missing;
}

std::size_t RoomLedger::missing_from(const std::string& record, const crdt::Document& doc) const {
    const auto it = m_records.find(record);
    // A record never observed lacks nothing.
    if (it == m_records.end()) return 0;
    std::set<crdt::ChangeHash> held;
    for (const crdt::Change& change : doc.history()) held.insert(change.hash);
    std::size_t lacking = 0;
    for (const crdt::ChangeHash& hash : it->second.changes) lacking += held.count(hash) == 0;
    return lacking;
}

std::size_t RoomLedger::change_count() const {
    std::size_t n = 0;
    // Sums the noted changes over all records, whether or not they later reach the room.
    for (const auto& [id, entry] : m_records) n += entry.changes.size();
    return n;
}

}  // namespace pdf_viewer::monkey
