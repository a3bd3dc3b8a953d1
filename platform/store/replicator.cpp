#include "platform/store/replicator.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <set>

#include <spdlog/spdlog.h>

#include "platform/store/pg_connection.h"
#include "platform/store/postgres_backend.h"
#include "platform/store/record_loader.h"
#include "platform/store/room_watch.h"
#include "platform/store/sha256_hex.h"
#include "platform/store/sqlite_backend.h"

namespace persist {

namespace {

constexpr std::size_t kBatchRows = 5000;

// Consecutive rows of one record become one batch.
std::vector<RecordChanges> batches_of(std::vector<RoomRow>& rows) {
    std::vector<RecordChanges> batches;
    for (auto& row : rows) {
        if (batches.empty() || batches.back().record != row.record) batches.push_back(RecordChanges{row.record, {}});
        batches.back().changes.push_back(std::move(row.change));
    }
    return batches;
}

}  // namespace

Replicator::Replicator(std::shared_ptr<SqliteBackend> local, ReplicaSettings settings, std::shared_ptr<RoomWatch> watch)
    : m_local(std::move(local)),
      m_settings(std::move(settings)),
      m_watch(std::move(watch)),
      m_deadline(std::make_shared<PgDeadline>()) {
    m_wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "room-replica");
        run();
    });
}

Replicator::~Replicator() {
    stop();
    if (m_wake_fd >= 0) ::close(m_wake_fd);
}

void Replicator::stop() {
    if (!m_thread.joinable()) return;
    m_deadline->set(std::chrono::steady_clock::now() + kFinalSendLimit);
    m_stopping = true;
    wake();
    m_thread.join();
}

void Replicator::wake() {
    const std::uint64_t one = 1;
    (void)!::write(m_wake_fd, &one, sizeof one);
}

std::optional<base::Error> Replicator::first_result(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    m_first_done.wait_for(lock, limit, [&] { return m_first_finished; });
    return m_first_error;
}

void Replicator::set_state(RoomConnection state, const std::optional<base::Error>& error) {
    // The state is set before the first result is announced, so whoever
    // waited for that result reads the state it brought.
    const RoomConnection before = m_state.exchange(state);
    {
        std::lock_guard lock(m_mutex);
        if (!m_first_finished) {
            m_first_finished = true;
            m_first_error = error;
            m_first_done.notify_all();
        }
    }
    if (before == state) return;
    if (state == RoomConnection::Online) {
        spdlog::info("review room {} online", m_settings.room);
    } else {
        spdlog::warn("review room {} offline; changes are kept on this computer: {}", m_settings.room,
                     error ? error->message : "");
    }
    if (m_watch) m_watch->signal();
}

void Replicator::run() {
    std::shared_ptr<PostgresBackend> server;
    while (true) {
        // Read before the cycle: a stop asked for during a cycle still gets
        // one more, which sends what was written meanwhile.
        const bool final_cycle = m_stopping;
        std::optional<base::Error> failure;
        if (!server) {
            auto opened = PostgresBackend::open(m_settings.conninfo, m_settings.room, m_deadline);
            if (opened && (*opened)->listen()) {
                server = std::move(*opened);
                m_records_dirty = true;
            } else {
                failure = opened ? base::Error{base::ErrorKind::Io, "cannot listen for the room's changes"}
                                 : opened.error();
            }
        }
        if (server) {
            if (auto synced = sync_once(*server); !synced) failure = synced.error();
        }
        if (failure) {
            server.reset();
            set_state(RoomConnection::Offline, failure);
        } else {
            set_state(RoomConnection::Online, std::nullopt);
        }
        if (final_cycle) return;
        const auto limit = server ? m_settings.fallback_poll : m_settings.retry;
        if (!wait_for_work(server.get(), limit)) server.reset();
        if (m_stopping && !server) return;  // nothing can be sent while offline
    }
}

base::Status Replicator::wait_for_work(PostgresBackend* server, std::chrono::milliseconds limit) {
    pollfd fds[2] = {{m_wake_fd, POLLIN, 0}, {server ? server->socket() : -1, POLLIN, 0}};
    if (::poll(fds, server ? 2 : 1, static_cast<int>(limit.count())) <= 0) return {};
    std::uint64_t count = 0;
    (void)!::read(m_wake_fd, &count, sizeof count);
    if (server && (fds[1].revents & (POLLIN | POLLERR | POLLHUP))) TRY(server->take_notifications());
    return {};
}

base::Status Replicator::sync_once(PostgresBackend& server) {
    // Blobs before changes both ways: a change may refer to a blob stored
    // before it, and a reader should find the blob when the change arrives.
    TRY_STATUS(push_blobs(server));
    TRY_STATUS(push_changes(server));
    // Changes are fetched only up to the last one committed before the
    // blobs were, so every blob they name is fetched first.
    const RowId up_to = TRY(server.last_row());
    TRY_STATUS(pull_blobs(server));
    TRY_STATUS(pull_changes(server, up_to));
    if (m_records_dirty) TRY_STATUS(exchange_records(server));
    return {};
}

base::Status Replicator::push_changes(PostgresBackend& server) {
    std::int64_t pushed = TRY(m_local->meta_integer(kChangesPushedKey));
    // Rows a compaction folded into a snapshot before they were sent go as
    // the snapshot's changes.
    for (const auto& id : TRY(m_local->snapshots_after(pushed))) {
        auto tail = TRY(m_local->read_log(id, pushed));
        if (!tail.snapshot) continue;
        auto document = TRY(load_record_document(LogTail{tail.snapshot, {}, 0}, crdt::Document().actor_id()));
        const auto history = document.history();
        RecordChanges batch{id, std::vector<crdt::Change>(history.begin(), history.end())};
        TRY_STATUS(server.append_changes(std::span(&batch, 1)));
    }
    while (true) {
        auto rows = TRY(m_local->rows_after(pushed, kBatchRows));
        if (rows.empty()) return {};
        const std::int64_t last = rows.back().row_id;
        auto batches = batches_of(rows);
        TRY_STATUS(server.append_changes(batches));
        TRY_STATUS(m_local->set_meta_integer(kChangesPushedKey, last));
        pushed = last;
        m_records_dirty = true;
    }
}

base::Status Replicator::pull_changes(PostgresBackend& server, RowId up_to) {
    std::int64_t pulled = TRY(m_local->meta_integer(kChangesPulledKey));
    // Past the server's last row: the server numbered its rows anew (an
    // upgrade numbers rows a member had numbered itself after all others).
    // Reading everything again is safe, rows already here are skipped.
    if (pulled > up_to) pulled = 0;
    while (true) {
        auto rows = TRY(server.rows_after(pulled, up_to, kBatchRows));
        if (rows.empty()) return {};
        const std::int64_t last = rows.back().row_id;
        auto batches = batches_of(rows);
        TRY_STATUS(m_local->absorb_rows(batches, kChangesPushedKey, kChangesPulledKey, last));
        pulled = last;
        m_records_dirty = true;
    }
}

base::Status Replicator::push_blobs(PostgresBackend& server) {
    const std::int64_t pushed = TRY(m_local->meta_integer(kBlobsPushedKey));
    auto list = TRY(m_local->blob_hashes_after(pushed));
    if (list.hashes.empty()) return {};
    for (const auto& hash : list.hashes) {
        auto bytes = TRY(m_local->get_blob(hash));
        if (!bytes) continue;
        // Bytes stored here under another hash (by an earlier version) are
        // not sent: the server refuses them, and they are mended when the
        // right bytes arrive.
        if (sha256_hex(*bytes) != hash) {
            spdlog::warn("review room {}: the local blob {} does not match its hash; not sent", m_settings.room, hash);
            continue;
        }
        TRY_STATUS(server.put_blob(hash, *bytes));
    }
    return m_local->set_meta_integer(kBlobsPushedKey, list.last);
}

base::Status Replicator::pull_blobs(PostgresBackend& server) {
    std::int64_t pulled = TRY(m_local->meta_integer(kBlobsPulledKey));
    if (pulled > TRY(server.last_blob_row())) pulled = 0;  // numbered anew, as for changes
    auto list = TRY(server.blob_hashes_after(pulled));
    for (std::size_t i = 0; i < list.hashes.size(); ++i) {
        const std::string& hash = list.hashes[i];
        const bool last = i + 1 == list.hashes.size();
        const std::int64_t cursor = last ? list.last : pulled;
        // A copy is used only when its bytes match its hash; a copy that does
        // not is replaced by the server's when those do.
        auto local = TRY(m_local->get_blob(hash));
        std::optional<crdt::Bytes> bytes;
        if (!local || sha256_hex(*local) != hash) {
            bytes = TRY(server.get_blob(hash));
            if (bytes && sha256_hex(*bytes) != hash) {
                spdlog::warn("review room {}: the server's blob {} does not match its hash; not stored",
                             m_settings.room, hash);
                bytes.reset();
            }
        }
        if (bytes) {
            TRY_STATUS(m_local->absorb_blob(hash, *bytes, kBlobsPushedKey, kBlobsPulledKey, cursor));
        } else if (last) {
            TRY_STATUS(m_local->set_meta_integer(kBlobsPulledKey, cursor));
        }
    }
    return {};
}

// Records carry their kind, key and relation; each side learns the ones it
// lacks. Runs after rows moved, when new records may have come with them.
base::Status Replicator::exchange_records(PostgresBackend& server) {
    auto local = TRY(m_local->records());
    auto remote = TRY(server.records());
    auto descriptor_of = [](const RecordInfo& info) {
        return record::RecordDescriptor{info.id, info.kind, info.key, info.related, info.relation, {}};
    };
    std::set<record::RecordId> local_named, remote_named;
    for (const auto& info : local)
        if (!info.kind.empty()) local_named.insert(info.id);
    for (const auto& info : remote)
        if (!info.kind.empty()) remote_named.insert(info.id);
    for (const auto& info : local)
        if (!info.kind.empty() && !remote_named.contains(info.id)) TRY_STATUS(server.ensure_record(descriptor_of(info)));
    for (const auto& info : remote)
        if (!info.kind.empty() && !local_named.contains(info.id)) TRY_STATUS(m_local->ensure_record(descriptor_of(info)));
    m_records_dirty = false;
    return {};
}

}  // namespace persist
