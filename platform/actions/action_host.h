#pragma once
// The toolkit's side of dispatching a typed action: snapshot the heads,
// run the executor, snapshot again and report. When dispatch returns with
// success the document already holds the change, as one committed change.
// Thread: the UI thread. Owned by the application object.

#include <optional>
#include <string>
#include <vector>

#include "platform/actions/action_context.h"
#include "platform/actions/action_registry.h"
#include "platform/actions/typed_action_report.h"
#include "platform/base/result.h"

namespace kesa_actions {

class ActionHost {
public:
    // The registry is borrowed: the application owns both and the registry
    // outlives the host.
    explicit ActionHost(const ActionRegistry& registry) : m_registry(&registry) {}

    // A context every dispatch starts from (application identity, say).
    void set_base_context(std::optional<ActionContext> context) { m_base_context = std::move(context); }

    // Heads taken when a gesture began, for a change made over several frames;
    // used (and cleared) by the next dispatch instead of the current heads.
    void mark_typed_action_before(std::vector<crdt::ChangeHash> heads) { m_before = std::move(heads); }
    const std::optional<std::vector<crdt::ChangeHash>>& typed_action_before() const { return m_before; }

    // Marks the dispatches until end_gesture as one gesture of the user's:
    // their reports carry the same gesture id. Gestures do not nest; a
    // second begin starts a new one.
    std::uint64_t begin_gesture() { return *(m_gesture = ++m_last_gesture); }
    void end_gesture() { m_gesture.reset(); }

    // Dispatches `payload` as an operation of `type`. On failure the
    // executor's error is returned and nothing is reported.
    base::Status dispatch_with_context(crdt::Document& doc, std::string type, nlohmann::ordered_json payload,
                                       ActionContext context);

    const ReportHistory& history() const { return m_history; }

private:
    const ActionRegistry* m_registry;  // borrowed, see the constructor
    std::optional<ActionContext> m_base_context;
    std::optional<std::vector<crdt::ChangeHash>> m_before;
    std::uint64_t m_last_gesture = 0;
    std::optional<std::uint64_t> m_gesture;
    ReportHistory m_history;
};

}  // namespace kesa_actions
