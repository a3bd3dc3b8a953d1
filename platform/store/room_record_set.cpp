#include "platform/store/room_record_set.h"

#include <utility>

#include <spdlog/spdlog.h>

#include "platform/store/memory_backend.h"
#include "platform/store/record_loader.h"
#include "platform/store/room_watch.h"
#include "platform/store/write_queue.h"

namespace persist {

std::unique_ptr<RecordSet> RecordSet::in_memory() {
    auto backend = std::make_shared<MemoryBackend>();
    auto queue = std::make_shared<WriteQueue>(backend);
    return std::make_unique<RoomRecordSet>(std::move(backend), std::move(queue), std::nullopt);
}

RoomRecordSet::RoomRecordSet(std::shared_ptr<RoomBackend> backend, std::shared_ptr<WriteQueue> queue,
                             std::optional<std::string> open_error, RoomCompanions companions)
    : m_backend(std::move(backend)),
      m_queue(std::move(queue)),
      m_open_error(std::move(open_error)),
      m_companions(std::move(companions)),
      m_told_connection(m_backend->connection()) {}

RoomRecordSet::~RoomRecordSet() { push(); }

base::Status RoomRecordSet::switch_to(const record::RecordDescriptor& descriptor) {
    // Offering the current record again (every frame, say) keeps its document.
    if (m_identity == descriptor.id) return {};
    auto fail_with = [&](base::Error error) -> base::Status {
        error = base::prefixed(std::move(error), fmt::format("opening review record {}", descriptor.id.value));
        spdlog::error("{}", error.message);
        m_read_error = error.message;
        return std::unexpected(std::move(error));
    };
    if (auto created = m_backend->ensure_record(descriptor); !created) return fail_with(created.error());
    auto version = m_backend->data_version();
    auto tail = m_backend->read_log(descriptor.id, 0);
    if (!tail) return fail_with(tail.error());
    const RowId last_row = tail->last_row;
    const bool new_record = !tail->snapshot && tail->rows.empty();
    // A fresh actor per process and record: our own rows are told apart by it.
    auto loaded = load_record_document(std::move(*tail), crdt::Document().actor_id());
    if (!loaded) return fail_with(loaded.error());
    // Only a record without history starts from the genesis: an older record
    // already holds its own objects, which a late genesis could overrule.
    std::optional<RecordChanges> genesis;
    if (new_record && !descriptor.genesis.empty()) {
        if (auto applied = loaded->apply_changes(std::span<const crdt::Change>(descriptor.genesis)); !applied)
            return fail_with(applied.error());
        genesis = RecordChanges{descriptor.id, {}};
        for (const auto& change : loaded->history()) genesis->changes.push_back(change);
    }

    push();  // the old record's last changes go to its own log
    m_document = std::move(*loaded);
    m_identity = descriptor.id;
    m_last_row = last_row;
    m_seen_version = version ? std::optional(*version) : std::nullopt;
    m_pushed = m_document.history().size();
    m_read_error.reset();
    // Persisted like any change (another process may have written the same
    // genesis already; the room keeps one copy), so every reader of the room
    // finds what later changes depend on.
    if (genesis) m_queue->enqueue(std::move(*genesis));
    return {};
}

base::Status RoomRecordSet::pull() {
    auto version = m_backend->data_version();
    if (version && m_seen_version == *version) return {};
    // Blobs first: a change read below may refer to a blob stored before it.
    if (m_companions.blobs) m_companions.blobs->refresh();
    if (!m_identity) {
        m_seen_version = version ? std::optional(*version) : std::nullopt;
        return {};
    }
    auto tail = m_backend->read_log(*m_identity, m_last_row);
    if (!tail) {
        m_read_error = tail.error().message;
        return std::unexpected(std::move(tail.error()));
    }
    const RowId last_row = tail->last_row;
    const bool had_rows = tail->snapshot || !tail->rows.empty();
    // Rows are consumed even when some fail to decode, so a damaged row is
    // reported once instead of on every frame.
    m_last_row = last_row;
    m_seen_version = version ? std::optional(*version) : std::nullopt;
    if (!had_rows) return {};
    auto merged = merge_log_tail(m_document, std::move(*tail));
    if (!merged) {
        spdlog::error("merging review changes of {}: {}", m_identity->value, merged.error().message);
        m_read_error = merged.error().message;
        return merged;
    }
    m_read_error.reset();
    return {};
}

void RoomRecordSet::push() {
    m_document.commit();
    auto history = m_document.history();
    if (m_pushed >= history.size()) return;
    const crdt::Bytes& actor = m_document.actor_id();
    RecordChanges batch;
    for (std::size_t i = m_pushed; i < history.size(); ++i) {
        // Changes merged from the room are already there.
        if (history[i].actor == actor) batch.changes.push_back(history[i]);
    }
    m_pushed = history.size();
    if (!m_identity || batch.changes.empty()) return;
    batch.record = *m_identity;
    m_queue->enqueue(std::move(batch));
}

std::optional<std::string> RoomRecordSet::degraded_reason() const {
    if (m_open_error) return m_open_error;
    if (auto write_error = m_queue->error())
        return fmt::format("Review changes could not be saved: {}", *write_error);
    if (m_read_error) return fmt::format("Review room could not be read: {}", *m_read_error);
    return std::nullopt;
}

std::optional<std::string> RoomRecordSet::take_notice() { return std::exchange(m_companions.notice, std::nullopt); }

int RoomRecordSet::change_fd() const { return m_companions.watch ? m_companions.watch->fd() : -1; }

bool RoomRecordSet::room_moved() {
    auto version = m_backend->data_version();
    return !version || m_seen_version != *version;
}

bool RoomRecordSet::take_room_change() {
    if (!m_companions.watch || !m_companions.watch->drain()) return false;
    const RoomConnection now = connection();
    const bool connection_changed = now != std::exchange(m_told_connection, now);
    return connection_changed || room_moved();
}

}  // namespace persist
