#pragma once
// The 128-bit identifier of one invocation of a published action: the
// invoking side makes it unique; the application keys pending outcomes by it.

#include <cstdint>

namespace kesa_actions {

struct InvocationId {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    bool operator==(const InvocationId&) const = default;
};

}  // namespace kesa_actions
