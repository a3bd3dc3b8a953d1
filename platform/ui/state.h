#pragma once
// Toolkit state shared by the host and the root widget: the record set that
// holds the shared document, the monotonic clock, the clipboard and the
// search catalog.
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

class Clipboard;
class SearchCatalog;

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

    // An in-memory clipboard until the host installs the display's.
    Clipboard& clipboard() const { return *m_clipboard; }
    void set_clipboard(std::shared_ptr<Clipboard> clipboard);
    // The catalog the platform's search reads; one of its own unless a host shares one.
    SearchCatalog& search_catalog() const { return *m_catalog; }
    void set_search_catalog(std::shared_ptr<SearchCatalog> catalog);

private:
    std::unique_ptr<persist::RecordSet> m_records;
    Clock m_clock;
    std::shared_ptr<Clipboard> m_clipboard;
    std::shared_ptr<SearchCatalog> m_catalog;
};

}  // namespace kesa_ui
