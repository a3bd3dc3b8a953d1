#include "platform/store/write_queue.h"

#include <spdlog/spdlog.h>

namespace persist {

namespace {
// The writer starts a write as soon as changes arrive; what arrives while a
// write is in flight goes into the next transaction together, so batches grow
// by themselves when the disk is slow and latency stays far below 250 ms.
// After a failed write the writer retries at this pace.
constexpr auto kRetryDelay = std::chrono::milliseconds(1000);
}  // namespace

WriteQueue::WriteQueue(std::shared_ptr<RoomBackend> backend) : m_backend(std::move(backend)) {}

void WriteQueue::enqueue(RecordChanges batch) {
    if (batch.changes.empty()) return;
    std::unique_lock lock(m_mutex);
    if (!m_pending.empty() && m_pending.back().record == batch.record) {
        auto& changes = m_pending.back().changes;
        changes.insert(changes.end(), std::make_move_iterator(batch.changes.begin()),
                       std::make_move_iterator(batch.changes.end()));
    } else {
        m_pending.push_back(std::move(batch));
    }
    if (!m_writer_running) {
        (void)write_locked(lock);
        return;
    }
    m_changed.notify_all();
}

base::Status WriteQueue::write_locked(std::unique_lock<std::mutex>& lock) {
    std::vector<RecordChanges> batch = std::move(m_pending);
    m_pending.clear();
    m_writing = true;
    lock.unlock();
    base::Status status = m_backend->append_changes(batch);
    lock.lock();
    m_writing = false;
    ++m_attempts;
    if (status) {
        if (m_last_error) spdlog::info("review room writable again ({})", m_backend->description());
        m_last_error.reset();
    } else {
        spdlog::error("saving review changes to {}: {}", m_backend->description(), status.error().message);
        m_last_error = status.error();
        // Keep the batch in front of anything queued meanwhile, in order.
        batch.insert(batch.end(), std::make_move_iterator(m_pending.begin()),
                     std::make_move_iterator(m_pending.end()));
        m_pending = std::move(batch);
    }
    m_changed.notify_all();
    return status;
}

void WriteQueue::start_writer() {
    std::lock_guard lock(m_mutex);
    m_writer_running = true;
    m_stopping = false;
}

void WriteQueue::run_writer() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [&] { return m_stopping || !m_pending.empty(); });
        if (m_pending.empty()) break;  // stopping with nothing left
        m_flush_requested = false;
        const bool stopping = m_stopping;
        if (!write_locked(lock)) {
            if (stopping) break;  // the final attempt failed; it was logged
            m_changed.wait_for(lock, kRetryDelay, [&] { return m_stopping || m_flush_requested; });
        }
    }
    m_writer_running = false;
    m_changed.notify_all();
}

void WriteQueue::stop() {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    m_changed.notify_all();
}

base::Status WriteQueue::flush() {
    std::unique_lock lock(m_mutex);
    if (!m_writer_running) {
        if (m_pending.empty()) return {};
        return write_locked(lock);
    }
    const std::uint64_t attempts_before = m_attempts;
    m_flush_requested = true;
    m_changed.notify_all();
    m_changed.wait(lock, [&] {
        const bool drained = m_pending.empty() && !m_writing;
        const bool failed_since = m_attempts > attempts_before && m_last_error.has_value();
        return drained || failed_since || !m_writer_running;
    });
    // The last attempt failed (the writer may already be retrying): report
    // it rather than the state of a retry that has not finished.
    if (m_last_error) return std::unexpected(*m_last_error);
    return {};
}

std::optional<std::string> WriteQueue::error() const {
    std::lock_guard lock(m_mutex);
    if (!m_last_error) return std::nullopt;
    return m_last_error->message;
}

}  // namespace persist
