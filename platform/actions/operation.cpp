/*
 * Checks an operation against the type its receiver expects and returns it unchanged when they
 * match.
 */
#include "platform/actions/operation.h"

namespace kesa_actions {

base::Result<Operation> enforce_operation_type(Operation operation, std::string_view type) {
    // An empty type shows as "none" in the Refused message.
    if (operation.type != type)
        return base::fail(base::ErrorKind::Refused, "expected an operation of type {}, got {}", type,
                          operation.type.empty() ? "none" : operation.type);
    return operation;
}

}  // namespace kesa_actions
