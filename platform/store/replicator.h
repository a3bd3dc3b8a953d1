#pragma once
// Keeps the local copy of a team room in step with its PostgreSQL server, on
// a thread of its own ("room-replica"). The window reads and writes only the
// local copy, so it never waits on the network and works on while the
// server is unreachable. Each cycle sends the local rows and blobs the
// server lacks and fetches the ones it lacks itself; cursors in the copy's
// meta table remember how far each direction got, so a restart or a
// reconnect resumes where it stopped and nothing written locally is lost.
// A cycle runs when the server announces a change (LISTEN), when this
// process wrote to the copy (wake()), and at the latest every few seconds in
// case an announcement was lost.
//
// States: Offline until the first cycle succeeds; Online while cycles
// succeed; Offline again when one fails, a server that stops answering
// included (no call waits longer than kPgAnswerLimit; the connection is
// dropped and retried every second). Each change of state signals the room's
// watch, so the window redraws its indicator.
//
// Stopping gives the thread one last exchange, bounded by kFinalSendLimit,
// and joins it; the caller should hold no lock another thread needs meanwhile.
// Thread: wake(), connection() and first_result() from any thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/base/result.h"
#include "platform/store/record_set.h"

namespace persist {

class PgDeadline;
class PostgresBackend;

inline constexpr std::chrono::seconds kFinalSendLimit{3};
class RoomWatch;
class SqliteBackend;

// The local copy's cursors in its meta table: the last local change row and
// blob row sent to the server, and the last server rows fetched.
inline constexpr std::string_view kChangesPushedKey = "replica.changes.pushed";
inline constexpr std::string_view kChangesPulledKey = "replica.changes.pulled";
inline constexpr std::string_view kBlobsPushedKey = "replica.blobs.pushed";
inline constexpr std::string_view kBlobsPulledKey = "replica.blobs.pulled";

struct ReplicaSettings {
    std::string conninfo;  // libpq connection string (postgresql://…)
    std::string room;      // the workspace
    std::chrono::milliseconds fallback_poll{5000};
    std::chrono::milliseconds retry{1000};
};

class Replicator {
public:
    // Starts the thread. `watch` (may be null) is signalled on state changes.
    Replicator(std::shared_ptr<SqliteBackend> local, ReplicaSettings settings, std::shared_ptr<RoomWatch> watch);
    // Stops, if stop() was not called.
    ~Replicator();

    // Sends what is still unsent when the server answers within
    // kFinalSendLimit, then joins the thread. Later calls do nothing; local
    // writes after it wait in the copy for the next run.
    void stop();
    Replicator(const Replicator&) = delete;
    Replicator& operator=(const Replicator&) = delete;

    // A local write happened: run a cycle soon.
    void wake();
    RoomConnection connection() const { return m_state.load(); }
    // Waits up to `limit` for the first attempt to finish; its failure, if
    // it failed (nothing when it has not finished in time).
    std::optional<base::Error> first_result(std::chrono::milliseconds limit);

private:
    void run();
    base::Status sync_once(PostgresBackend& server);
    base::Status push_changes(PostgresBackend& server);
    base::Status pull_changes(PostgresBackend& server, std::int64_t up_to);
    base::Status push_blobs(PostgresBackend& server);
    base::Status pull_blobs(PostgresBackend& server);
    base::Status exchange_records(PostgresBackend& server);
    void set_state(RoomConnection state, const std::optional<base::Error>& error);
    // Sleeps until the server announces a change, wake() or stop, or `limit`.
    base::Status wait_for_work(PostgresBackend* server, std::chrono::milliseconds limit);

    std::shared_ptr<SqliteBackend> m_local;
    ReplicaSettings m_settings;
    std::shared_ptr<RoomWatch> m_watch;
    std::atomic<RoomConnection> m_state{RoomConnection::Offline};
    int m_wake_fd = -1;  // eventfd: wake() and stop
    std::atomic<bool> m_stopping{false};
    std::shared_ptr<PgDeadline> m_deadline;  // bounds the server calls once stopping
    bool m_records_dirty = true;  // records to exchange on the next cycle (replica thread only)

    std::mutex m_mutex;  // guards the first result
    std::condition_variable m_first_done;
    bool m_first_finished = false;
    std::optional<base::Error> m_first_error;
    std::thread m_thread;
};

}  // namespace persist
