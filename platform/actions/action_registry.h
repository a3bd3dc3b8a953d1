#pragma once
// Receivers by operation type. An application registers one receiver per
// operation type it handles at start-up; the executor looks them up.
// Thread: the UI thread.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/actions/action_context.h"
#include "platform/actions/operation.h"
#include "platform/base/result.h"
#include "platform/crdt/document.h"

namespace kesa_actions {

// Applies an operation's payload to the document. Fails when the payload
// cannot be read; a receiver that fails must not have written anything.
using Receiver =
    std::function<base::Status(crdt::Document&, const nlohmann::ordered_json&, const ActionContext&)>;

class ActionRegistry {
public:
    // Fails on an empty type or a type that already has a receiver.
    base::Status register_receiver(std::string type, Receiver receiver);
    // Borrowed: valid until the registry changes or is destroyed.
    const Receiver* find_receiver(std::string_view type) const;

private:
    std::map<std::string, Receiver, std::less<>> m_receivers;
};

}  // namespace kesa_actions
