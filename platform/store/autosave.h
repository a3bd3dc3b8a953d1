#pragma once
// The room's autosave writer: a thread that persists the changes the record
// set queues, well within 250 ms of the push, batching what arrives while a
// write is in flight into the next transaction. A second thread does the
// room's housekeeping (checkpoints) off the writer's path. Releasing the
// Autosave writes everything queued before it returns, then finishes the
// room (a team room's last exchange with its server, bounded): release it at
// exit after the last push, holding no lock that other threads need.
// Thread: created and released on the UI thread; flush() from any thread.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/base/result.h"

namespace persist {

class WriteQueue;

class Autosave {
public:
    explicit Autosave(std::shared_ptr<WriteQueue> queue);
    ~Autosave();
    Autosave(const Autosave&) = delete;
    Autosave& operator=(const Autosave&) = delete;

    // Waits until everything queued so far is written; the failure of the
    // write, if it failed (the changes stay queued and are retried).
    base::Status flush();

    // The last write failure, until a later write succeeds.
    std::optional<std::string> error() const;

private:
    void run_maintenance();

    std::shared_ptr<WriteQueue> m_queue;
    std::mutex m_mutex;  // guards m_stopping for the maintenance thread
    std::condition_variable m_stop;
    bool m_stopping = false;
    std::thread m_writer;       // "room-autosave"
    std::thread m_maintenance;  // "room-maintain"
};

}  // namespace persist
