#include "platform/ui/state.h"

#include "platform/store/record_set.h"

namespace kesa_ui {

State::State(Clock clock) : m_clock(clock) {}
State::~State() = default;
State::State(State&&) noexcept = default;
State& State::operator=(State&&) noexcept = default;

void State::attach_records(std::unique_ptr<persist::RecordSet> records) {
    m_records = std::move(records);
}

crdt::Document* State::document() const {
    return m_records ? &m_records->document() : nullptr;
}

}  // namespace kesa_ui
