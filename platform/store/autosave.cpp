#include "platform/store/autosave.h"

#include <pthread.h>

#include "platform/store/write_queue.h"

namespace persist {

Autosave::Autosave(std::shared_ptr<WriteQueue> queue) : m_queue(std::move(queue)) {
    m_queue->start_writer();
    m_thread = std::thread([queue = m_queue] {
        pthread_setname_np(pthread_self(), "room-autosave");
        queue->run_writer();
    });
}

Autosave::~Autosave() {
    m_queue->stop();
    if (m_thread.joinable()) m_thread.join();
}

base::Status Autosave::flush() { return m_queue->flush(); }

std::optional<std::string> Autosave::error() const { return m_queue->error(); }

}  // namespace persist
