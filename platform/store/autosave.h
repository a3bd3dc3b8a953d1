#pragma once
// The room's autosave writer: a thread that persists the changes the record
// set queues, batching what arrives close together into one transaction,
// within 250 ms of the push. Releasing the Autosave writes everything queued
// before it returns.
// Thread: created and released on the UI thread; flush() from any thread.

#include <memory>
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
    std::shared_ptr<WriteQueue> m_queue;
    std::thread m_thread;  // "room-autosave"
};

}  // namespace persist
