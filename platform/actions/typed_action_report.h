#pragma once
// Reports of applied typed actions: which operation changed the document,
// who made it and between which heads, so history can attribute the change.
// Thread: the UI thread.

#include <cstdint>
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

// Reports in the order they were made; grows for the life of the host.
class ReportHistory {
public:
    const TypedActionReport& append(TypedActionReport report);
    const std::vector<TypedActionReport>& reports() const { return m_reports; }

private:
    std::vector<TypedActionReport> m_reports;
};

const TypedActionReport& report_typed_action(ReportHistory& history, std::vector<crdt::ChangeHash> heads_before,
                                             std::vector<crdt::ChangeHash> heads_after,
                                             std::string operation_type, nlohmann::ordered_json payload,
                                             ActionContext context);

}  // namespace kesa_actions
