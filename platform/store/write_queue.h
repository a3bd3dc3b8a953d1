#pragma once
// The changes waiting to be written to the room, shared by the record set
// (which queues them on the UI thread) and the autosave writer thread (which
// writes them). While no writer runs — before it starts or after the
// Autosave was released — queued changes are written at once on the
// caller's thread, so nothing pushed is ever dropped silently.
// Thread: any; one mutex guards the queue.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/room_backend.h"

namespace persist {

class WriteQueue {
public:
    explicit WriteQueue(std::shared_ptr<RoomBackend> backend);

    // Queues the changes (UI thread) and wakes the writer.
    void enqueue(RecordChanges batch);

    // Blocks until everything queued before the call is written, or a write
    // attempt made after the call failed; returns that failure.
    base::Status flush();

    // The last write failure, until a later write succeeds.
    std::optional<std::string> error() const;

    RoomBackend& backend() { return *m_backend; }

    // start_writer() is called before the writer thread starts; the thread
    // then runs run_writer(), which returns once stop() was called and the
    // queue was written (or the final attempt failed).
    void start_writer();
    void run_writer();
    void stop();

private:
    base::Status write_locked(std::unique_lock<std::mutex>& lock);

    std::shared_ptr<RoomBackend> m_backend;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<RecordChanges> m_pending;
    bool m_writer_running = false;
    bool m_writing = false;
    bool m_stopping = false;
    bool m_flush_requested = false;
    std::uint64_t m_attempts = 0;  // write attempts finished
    std::optional<base::Error> m_last_error;
};

}  // namespace persist
