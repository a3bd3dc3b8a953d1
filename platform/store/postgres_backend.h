#pragma once
// One team room on a PostgreSQL server, behind the room interface: the
// records, change logs and blobs of one workspace, seen through the
// connected role's grants. Row ids are the server's, in commit order: the
// server numbers every new row while holding the room's lock until commit
// (see pg_schema.cpp), so a reader that remembers the last row id it saw
// never misses a row committed later.
// Logs are never compacted on the server.
// Thread: any; one mutex guards the connection.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/store/pg_connection.h"
#include "platform/store/room_backend.h"

namespace persist {

class PostgresBackend final : public RoomBackend {
public:
    // Connects, creates or migrates the schema when needed and checks that
    // the role may use `room`. Errors: Io when the server is unreachable,
    // Refused for a login or a room the role was not granted, Unsupported
    // for a schema from a newer version. `deadline` (may be null) bounds
    // every wait on the server.
    static base::Result<std::shared_ptr<PostgresBackend>> open(const std::string& conninfo, std::string room,
                                                              std::shared_ptr<const PgDeadline> deadline = nullptr);

    std::string description() const override;
    base::Status ensure_record(const record::RecordDescriptor& descriptor) override;
    base::Result<std::vector<RecordInfo>> records() override;
    base::Status append_changes(std::span<const RecordChanges> batches) override;
    base::Result<LogTail> read_log(const record::RecordId& id, RowId after) override;
    base::Result<std::uint64_t> data_version() override;
    // Refused: the server keeps every change.
    base::Status replace_log_prefix(const record::RecordId& id, const Snapshot& snapshot) override;
    // Refuses blobs over 64 MiB.
    base::Status put_blob(std::string_view hash, std::span<const std::uint8_t> bytes) override;
    base::Result<std::optional<crdt::Bytes>> get_blob(std::string_view hash) override;
    base::Result<bool> has_blob(std::string_view hash) override;
    base::Result<BlobList> blob_hashes_after(std::int64_t after) override;

    // Every record's rows after server row `after` up to `up_to`, at most `limit`.
    base::Result<std::vector<RoomRow>> rows_after(RowId after, RowId up_to, std::size_t limit);
    // The room's greatest change row id, and its greatest blob row id.
    base::Result<RowId> last_row();
    base::Result<std::int64_t> last_blob_row();
    // Starts listening on the room's channel; the socket then turns readable
    // when a change or blob arrives.
    base::Status listen();
    int socket() const;
    // Reads the socket: true when the room was announced. Fails when the
    // connection was lost.
    base::Result<bool> take_notifications();

private:
    PostgresBackend(PgConnection db, std::string room, bool server_numbers_rows);
    // Runs `body` in a transaction holding the room's write lock (which the
    // server takes itself when it numbers rows; taken here too for a server
    // whose layout predates that).
    base::Status in_room_write(const std::function<base::Status()>& body);

    mutable std::mutex m_mutex;
    PgConnection m_db;
    std::string m_room;
    std::string m_server;  // for description()
    // Whether the server numbers rows under the room's lock itself; an older
    // layout needs the lock taken here around every insert.
    bool m_server_numbers_rows;
};

}  // namespace persist
