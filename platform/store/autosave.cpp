/*
 * Runs the write queue's writer on one thread and backend housekeeping on another, once a second.
 * Teardown stops maintenance, then the queue and its writer, and finishes the backend last, after
 * the final batch is written; flush() and error() go straight to the queue.
 */
#include "platform/store/autosave.h"

#include <pthread.h>

#include <chrono>

#include <spdlog/spdlog.h>

#include "platform/store/write_queue.h"

namespace persist {

namespace {
constexpr auto kMaintenanceInterval = std::chrono::seconds(1);
}  // namespace

Autosave::Autosave(std::shared_ptr<WriteQueue> queue) : m_queue(std::move(queue)) {
    m_queue->start_writer();
    m_writer = std::thread([queue = m_queue] {
        pthread_setname_np(pthread_self(), "room-autosave");
        queue->run_writer();
    });
    m_maintenance = std::thread([this] {
        pthread_setname_np(pthread_self(), "room-maintain");
        run_maintenance();
    });
}

Autosave::~Autosave() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stop.notify_all();
    if (m_maintenance.joinable()) m_maintenance.join();
    m_queue->stop();
    if (m_writer.joinable()) m_writer.join();
    m_queue->backend().finish();
}

void Autosave::run_maintenance() {
    std::unique_lock lock(m_mutex);
    while (!m_stop.wait_for(lock, kMaintenanceInterval, [&] { return m_stopping; })) {
        // The lock is dropped around maintain() so the destructor can set m_stopping without
        // waiting out a slow checkpoint; the wait checks the flag again once the lock is retaken.
        lock.unlock();
        if (auto status = m_queue->backend().maintain(); !status)
            spdlog::warn("review room housekeeping: {}", status.error().message);
        lock.lock();
    }
}

base::Status Autosave::flush() { return m_queue->flush(); }

std::optional<std::string> Autosave::error() const { return m_queue->error(); }

}  // namespace persist
