#pragma once
// What the launch-inputs builder hands the launcher for an interactive run:
// the toolkit state, the root widget, the room's autosave writer and the
// record identity of this run. The launcher keeps them for the whole run and
// tears them down in order (root widget, then records, then autosave flush).
// Thread: UI thread only.

#include <memory>
#include <string>

#include "platform/ui/state.h"

namespace persist {
class Autosave;
class RecordSet;
}

namespace kesa_ui {

class Widget;

// Which package and workspace this run's records belong to.
struct RecordsIdentity {
    std::string package;
    std::string workspace;
    std::string instance;  // one writer among several of the same package; empty for now
};

class LegacyLaunchInputs {
public:
    LegacyLaunchInputs(State state, std::unique_ptr<Widget> root,
                       std::unique_ptr<persist::Autosave> autosave);
    ~LegacyLaunchInputs();
    LegacyLaunchInputs(LegacyLaunchInputs&&) noexcept;
    LegacyLaunchInputs& operator=(LegacyLaunchInputs&&) noexcept;

    // Attaches the room's record set; its document becomes the shared document.
    LegacyLaunchInputs&& with_records(RecordsIdentity identity,
                                      std::unique_ptr<persist::RecordSet> records) &&;

    State& state() { return m_state; }
    Widget& root() { return *m_root; }
    const RecordsIdentity& identity() const { return m_identity; }
    persist::Autosave* autosave() const { return m_autosave.get(); }

    // Pushes the last local changes and waits until the autosave writer has
    // persisted them. Called on every clean exit.
    void flush();

private:
    State m_state;
    std::unique_ptr<Widget> m_root;
    std::unique_ptr<persist::Autosave> m_autosave;
    RecordsIdentity m_identity;
};

}  // namespace kesa_ui
