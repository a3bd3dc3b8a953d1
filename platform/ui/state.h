#pragma once
// Toolkit state shared by the host and the root widget: the record set that
// holds the shared document, and the monotonic clock.
// Thread: UI thread only.

#include <memory>

#include "platform/ui/clock.h"

namespace crdt {
class Document;
}
namespace persist {
class RecordSet;
}

namespace kesa_ui {

class State {
public:
    explicit State(Clock clock = Clock::system());
    ~State();
    State(State&&) noexcept;
    State& operator=(State&&) noexcept;

    // The records of this run; attached by the launch inputs or the harness.
    void attach_records(std::unique_ptr<persist::RecordSet> records);
    // Borrowed: null until records are attached.
    persist::RecordSet* records() const { return m_records.get(); }
    // The shared document of the current record; null until records are attached.
    crdt::Document* document() const;

    const Clock& clock() const { return m_clock; }
    Clock& clock() { return m_clock; }
    Instant now() const { return m_clock.now(); }

private:
    std::unique_ptr<persist::RecordSet> m_records;
    Clock m_clock;
};

}  // namespace kesa_ui
