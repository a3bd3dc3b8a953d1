#pragma once
// Reports of applied typed actions: which operation changed the document,
// who made it and between which heads, so history can attribute the change.
// Thread: the UI thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/actions/action_context.h"
#include "platform/crdt/document.h"

namespace kesa_actions {

struct TypedActionReport {
    std::uint64_t sequence = 0;  // 1-based, in report order
    std::string operation_type;
    nlohmann::ordered_json payload;
    ActionContext context;
    std::vector<crdt::ChangeHash> heads_before;
    std::vector<crdt::ChangeHash> heads_after;
};

// The latest reports in the order they were made: at most `capacity`, the
// oldest dropped first, so a window open for days does not grow with every
// edit. Sequence numbers keep counting across dropped reports.
class ReportHistory {
public:
    static constexpr std::size_t kDefaultCapacity = 256;

    explicit ReportHistory(std::size_t capacity = kDefaultCapacity) : m_capacity(capacity > 0 ? capacity : 1) {}
    const TypedActionReport& append(TypedActionReport report);
    const std::deque<TypedActionReport>& reports() const { return m_reports; }

private:
    std::size_t m_capacity;
    std::uint64_t m_appended = 0;
    std::deque<TypedActionReport> m_reports;
};

const TypedActionReport& report_typed_action(ReportHistory& history, std::vector<crdt::ChangeHash> heads_before,
                                             std::vector<crdt::ChangeHash> heads_after,
                                             std::string operation_type, nlohmann::ordered_json payload,
                                             ActionContext context);

}  // namespace kesa_actions
