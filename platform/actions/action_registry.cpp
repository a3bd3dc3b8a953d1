/*
 * Keeps one receiver per operation type in a map that can be searched with a string_view without
 * building a string. Registering a type a second time is refused rather than replacing the first
 * receiver.
 */
#include "platform/actions/action_registry.h"

namespace kesa_actions {

base::Status ActionRegistry::register_receiver(std::string type, Receiver receiver) {
    // An empty std::function counts as missing, so a found receiver is always callable and never
    // throws bad_function_call.
    if (type.empty() || !receiver) return base::fail(base::ErrorKind::Refused, "receiver needs an operation type");
    if (m_receivers.contains(type))
        return base::fail(base::ErrorKind::Refused, "operation type {} already has a receiver", type);
    m_receivers.emplace(std::move(type), std::move(receiver));
    return {};
}

const Receiver* ActionRegistry::find_receiver(std::string_view type) const {
    auto it = m_receivers.find(type);
    return it == m_receivers.end() ? nullptr : &it->second;
}

}  // namespace kesa_actions
