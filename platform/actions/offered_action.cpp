/*
 * Builds ActionSpec values: a factory sets either a fixed operation or an encoder, and chained
 * setters fill in the rest. Each setter edits in place through its lvalue overload, and its rvalue
 * overload reuses that overload and moves the result out, so a chain on a temporary yields a
 * value.
 */
#include "platform/actions/offered_action.h"

namespace kesa_actions {

ActionSpec ActionSpec::fixed(std::string id, std::string label, Operation operation) {
    ActionSpec action;
    action.m_id = std::move(id);
    action.m_label = std::move(label);
    action.m_operation = std::move(operation);
    return action;
}

ActionSpec ActionSpec::encoded(std::string id, std::string label, Encoder encoder) {
    ActionSpec action;
    action.m_id = std::move(id);
    action.m_label = std::move(label);
    action.m_encoder = std::move(encoder);
    return action;
}

ActionSpec& ActionSpec::with_parameter(ActionParameter parameter) & {
    m_parameters.push_back(std::move(parameter));
    return *this;
}
// Inside this overload *this is an lvalue, so the call reaches the & overload, and the edited spec
// is then moved into the returned value.
ActionSpec ActionSpec::with_parameter(ActionParameter parameter) && {
    return std::move(with_parameter(std::move(parameter)));
}

ActionSpec& ActionSpec::with_contract(ActionContract contract) & {
    m_contract = contract;
    return *this;
}
ActionSpec ActionSpec::with_contract(ActionContract contract) && { return std::move(with_contract(contract)); }

ActionSpec& ActionSpec::unavailable(Unavailable why) & {
    m_unavailable = std::move(why);
    return *this;
}
ActionSpec ActionSpec::unavailable(Unavailable why) && { return std::move(unavailable(std::move(why))); }

ActionSpec& ActionSpec::destructive() & {
    m_destructive = true;
    return *this;
}
ActionSpec ActionSpec::destructive() && { return std::move(destructive()); }

// A fixed operation wins over an encoder, and the arguments are ignored for it. A spec with
// neither fails as Unsupported, naming its id.
base::Result<Operation> ActionSpec::encode(const ActionArgs& args) const {
    if (m_operation) return *m_operation;
    if (!m_encoder) return base::fail(base::ErrorKind::Unsupported, "action {} encodes no operation", m_id);
    return m_encoder(args);
}

}  // namespace kesa_actions
