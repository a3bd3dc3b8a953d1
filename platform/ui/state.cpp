/*
 * Builds the toolkit state with an in-memory clipboard and its own search catalog, so both
 * accessors work before a host installs anything. The destructor and moves are defined here, where
 * the record set's type is complete for its unique_ptr.
 */
#include "platform/ui/state.h"

#include "platform/store/record_set.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/search_catalog.h"

namespace kesa_ui {

State::State(Clock clock)
    : m_clock(clock),
      m_clipboard(std::make_shared<MemoryClipboard>()),
      m_catalog(std::make_shared<SearchCatalog>()) {}
State::~State() = default;
State::State(State&&) noexcept = default;
State& State::operator=(State&&) noexcept = default;

void State::attach_records(std::unique_ptr<persist::RecordSet> records) {
    m_records = std::move(records);
}

void State::set_clipboard(std::shared_ptr<Clipboard> clipboard) {
    // A null argument is ignored, which keeps clipboard() and search_catalog() dereferencing a
    // live object.
    if (clipboard) m_clipboard = std::move(clipboard);
}

void State::set_search_catalog(std::shared_ptr<SearchCatalog> catalog) {
    if (catalog) m_catalog = std::move(catalog);
}

crdt::Document* State::document() const {
    return m_records ? &m_records->document() : nullptr;
}

}  // namespace kesa_ui
