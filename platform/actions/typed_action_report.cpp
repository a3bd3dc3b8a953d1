/*
 * Keeps a bounded, numbered history of typed-action reports. report_typed_action builds a report
 * from its parts and appends it.
 */
#include "platform/actions/typed_action_report.h"

namespace kesa_actions {

const TypedActionReport& ReportHistory::append(TypedActionReport report) {
    // Pre-increment makes the first report 1. Numbering continues past evictions, so with capacity
    // 2 the third append holds 2 and 3.
    report.sequence = ++m_appended;
    if (m_reports.size() == m_capacity) m_reports.pop_front();
    m_reports.push_back(std::move(report));
    // The reference stays valid until this report is evicted, because deque push_back and
    // pop_front leave other elements in place.
    return m_reports.back();
}

const TypedActionReport& report_typed_action(ReportHistory& history, std::vector<crdt::ChangeHash> heads_before,
                                             std::vector<crdt::ChangeHash> heads_after,
                                             std::string operation_type, nlohmann::ordered_json payload,
                                             ActionContext context) {
    // append assigns the sequence, overwriting the 0 passed here.
    return history.append(TypedActionReport{0, std::move(operation_type), std::move(payload), std::move(context),
                                            std::move(heads_before), std::move(heads_after)});
}

}  // namespace kesa_actions
