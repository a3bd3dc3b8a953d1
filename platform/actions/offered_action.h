#pragma once
// One action a resource offers: its identifier and label, the operation it
// encodes (fixed when the resource is built, or built from the invocation's
// arguments by an encoder), the parameters an invoker may pass, why it is
// unavailable right now, its contract and whether it is destructive.
// Thread: any; a plain value (an encoder must not outlive what it captured).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/actions/action_args.h"
#include "platform/actions/operation.h"
#include "platform/base/result.h"

namespace kesa_actions {

enum class ParameterKind { Text, File };

struct ActionParameter {
    std::string name;         // the member of the arguments ("path", "value")
    ParameterKind kind = ParameterKind::Text;
    std::string label;        // what a form calls it
    std::string hint;         // placeholder text
    std::string description;  // a longer note for assistants
    bool optional = false;
    bool operator==(const ActionParameter&) const = default;
};

// Why an action cannot run now: a code for programs, a reason for people.
struct Unavailable {
    std::string code;
    std::string reason;
    bool operator==(const Unavailable&) const = default;
};

// What running an operation promises its invoker.
struct ActionContract {
    // Changes only the local view: nothing shared, nothing on disk.
    bool local_view = true;
    // Takes effect once. Cleared for an action that sets a standing mode the
    // view keeps applying afterwards (a fit that follows window resizes).
    bool one_shot = true;
    bool operator==(const ActionContract&) const = default;
};

using Encoder = std::function<base::Result<Operation>(const ActionArgs&)>;

class ActionSpec {
public:
    // An action whose operation is known when the resource is built.
    static ActionSpec fixed(std::string id, std::string label, Operation operation);
    // An action whose operation is built from the invocation's arguments.
    static ActionSpec encoded(std::string id, std::string label, Encoder encoder);

    ActionSpec& with_parameter(ActionParameter parameter) &;
    ActionSpec with_parameter(ActionParameter parameter) &&;
    ActionSpec& with_contract(ActionContract contract) &;
    ActionSpec with_contract(ActionContract contract) &&;
    ActionSpec& unavailable(Unavailable why) &;
    ActionSpec unavailable(Unavailable why) &&;
    // Marks the action as one that loses or replaces what the user has:
    // invokers must confirm it.
    ActionSpec& destructive() &;
    ActionSpec destructive() &&;

    const std::string& id() const { return m_id; }
    const std::string& label() const { return m_label; }
    const std::vector<ActionParameter>& parameters() const { return m_parameters; }
    const std::optional<ActionContract>& contract() const { return m_contract; }
    const std::optional<Unavailable>& unavailability() const { return m_unavailable; }
    bool is_destructive() const { return m_destructive; }
    // The fixed operation; none for an encoded action.
    const std::optional<Operation>& fixed_operation() const { return m_operation; }

    // The operation this invocation runs: the fixed one, or the encoder's
    // result (its error when the arguments do not make an operation).
    base::Result<Operation> encode(const ActionArgs& args) const;

private:
    std::string m_id;
    std::string m_label;
    std::optional<Operation> m_operation;
    Encoder m_encoder;
    std::vector<ActionParameter> m_parameters;
    std::optional<ActionContract> m_contract;
    std::optional<Unavailable> m_unavailable;
    bool m_destructive = false;
};

}  // namespace kesa_actions
