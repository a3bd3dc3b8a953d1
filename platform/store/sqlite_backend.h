#pragma once
// The review room as one SQLite file in write-ahead-log mode, shared by any
// number of processes on this machine. Separate connections serve the log
// reader (UI thread), the autosave writer and the blob readers and writers,
// so a large blob or a writer waiting for another process's lock never holds
// up the UI thread's cheap reads.
//
// When a repair in another process sets the file aside and puts a repaired
// one in its place, the next write (or data_version()) notices and reopens
// every connection on the new file: writes check inside their transaction,
// and the repair holds the write lock until the swap is done, so no write
// lands in the copy set aside.
// Thread: any (each connection has its own mutex).

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "platform/store/room_backend.h"
#include "platform/store/sqlite_connection.h"

namespace persist {


class SqliteBackend final : public RoomBackend {
public:
    // Opens the room file (creating it with mode 0600 when asked and
    // missing), checks that it is a readable, writable SQLite database and
    // creates the tables a new room lacks. Fails with Corrupt for a file
    // that is not a room, Refused for a read-only file or directory, Busy
    // when another process holds it locked. A failed open writes nothing.
    // `busy_ms`: how long a write waits for another writer's lock.
    static constexpr int kDefaultBusyMs = 5000;
    static base::Result<std::shared_ptr<SqliteBackend>> open(const std::filesystem::path& path, CreateFile create,
                                                             int busy_ms = kDefaultBusyMs);

    std::string description() const override;
    base::Status ensure_record(const record::RecordDescriptor& descriptor) override;
    base::Result<std::vector<RecordInfo>> records() override;
    base::Status append_changes(std::span<const RecordChanges> batches) override;
    base::Result<LogTail> read_log(const record::RecordId& id, RowId after) override;
    base::Result<std::uint64_t> data_version() override;
    base::Status replace_log_prefix(const record::RecordId& id, const Snapshot& snapshot) override;
    // A passive checkpoint on a connection of its own: it never blocks
    // writers, unlike SQLite's automatic checkpoint, which runs inside the
    // commit that crosses the threshold and can stall it for hundreds of
    // milliseconds on a busy disk.
    base::Status maintain() override;
    base::Status put_blob(std::string_view hash, std::span<const std::uint8_t> bytes) override;
    base::Result<std::optional<crdt::Bytes>> get_blob(std::string_view hash) override;
    base::Result<bool> has_blob(std::string_view hash) override;
    base::Result<BlobList> blob_hashes_after(std::int64_t after) override;

    // The local copy of a team room (see Replicator). Cursors and counters
    // are kept in the room's meta table under `key`.
    base::Result<std::int64_t> meta_integer(std::string_view key);
    base::Status set_meta_integer(std::string_view key, std::int64_t value);
    // Every record's rows after row `after`, at most `limit`.
    base::Result<std::vector<RoomRow>> rows_after(RowId after, std::size_t limit);
    // The records with a snapshot that covers rows after `after`.
    base::Result<std::vector<record::RecordId>> snapshots_after(RowId after);
    // Stores rows that came from the server, in one transaction that also
    // sets `pulled_key` to `pulled`; when nothing local was waiting to be
    // sent (`pushed_key` at the last row), the new rows count as sent too.
    base::Status absorb_rows(std::span<const RecordChanges> batches, std::string_view pushed_key,
                             std::string_view pulled_key, std::int64_t pulled);
    // The same for one blob.
    base::Status absorb_blob(std::string_view hash, std::span<const std::uint8_t> bytes, std::string_view pushed_key,
                             std::string_view pulled_key, std::int64_t pulled);

private:
    // Adds the changes to the log (a change already there is skipped); the
    // caller holds the connection's lock and a write transaction.
    static base::Status insert_changes(SqliteConnection& db, std::span<const RecordChanges> batches);

    struct Guarded {
        explicit Guarded(SqliteConnection connection) : db(std::move(connection)) {}
        std::mutex mutex;
        SqliteConnection db;
    };
    SqliteBackend(std::filesystem::path path, int busy_ms, std::vector<SqliteConnection> connections);

    // Runs `body(db)` in a write transaction on `guarded`'s connection, after
    // reopening the room when its file was replaced.
    base::Status write_to(Guarded& guarded, const std::function<base::Status(SqliteConnection&)>& body);
    // Reopens every connection when the file was replaced; takes m_files
    // exclusively, so it never runs while a connection is in use.
    base::Status reopen_if_moved();

    std::filesystem::path m_path;
    int m_busy_ms;
    // Held shared by every call that uses a connection, exclusively while the
    // connections are replaced; taken before any connection's mutex.
    std::shared_mutex m_files;
    std::uint64_t m_generation = 0;  // reopenings so far (under m_files)
    Guarded m_reader;       // the current record's log: pull, switch, records
    Guarded m_writer;       // records, change rows, compaction
    Guarded m_blob_reader;  // get and state
    Guarded m_blob_writer;  // put
    Guarded m_checkpointer; // maintain
    Guarded m_replica;      // the replicator's reads and writes
};

}  // namespace persist
