/*
 * Holds what an interactive run keeps alive and tears it down in a fixed order: the root widget
 * goes first, then pending record changes are pushed and the autosave writer is waited on, then
 * the records leave the state and the writer is destroyed.
 */
#include "platform/ui/legacy_launch_inputs.h"

#include <spdlog/spdlog.h>

#include "platform/store/autosave.h"
#include "platform/store/record_set.h"
#include "platform/ui/widget.h"

namespace kesa_ui {

LegacyLaunchInputs::LegacyLaunchInputs(State state, std::unique_ptr<Widget> root,
                                       std::unique_ptr<persist::Autosave> autosave)
    : m_state(std::move(state)), m_root(std::move(root)), m_autosave(std::move(autosave)) {}

LegacyLaunchInputs::~LegacyLaunchInputs() {
    // The widget may borrow the shared document: drop it before the records,
    // and hand the records' last changes to the writer before it stops.
    m_root.reset();
    flush();
    m_state.attach_records(nullptr);
    m_autosave.reset();
}

LegacyLaunchInputs::LegacyLaunchInputs(LegacyLaunchInputs&&) noexcept = default;
LegacyLaunchInputs& LegacyLaunchInputs::operator=(LegacyLaunchInputs&&) noexcept = default;

// Callable only on an rvalue, so it chains onto a freshly built value and returns that same object
// for the caller to move on.
LegacyLaunchInputs&& LegacyLaunchInputs::with_records(RecordsIdentity identity,
                                                      std::unique_ptr<persist::RecordSet> records) && {
    m_identity = std::move(identity);
    m_state.attach_records(std::move(records));
    return std::move(*this);
}

void LegacyLaunchInputs::flush() {
    if (persist::RecordSet* records = m_state.records()) records->push();
    // Records are pushed even when no autosave writer exists.
    if (!m_autosave) return;
    if (auto status = m_autosave->flush(); !status)
        spdlog::error("saving the review at exit failed: {}", status.error().message);
}

}  // namespace kesa_ui
