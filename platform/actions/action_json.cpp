/*
 * Builds the ordered JSON that action_json.h describes. resource_json walks a resource tree
 * depth-first and calls action_json for each action, which calls parameter_json for each
 * parameter. outcome_json and refusal_json map results, and every unsuccessful one is shaped by
 * failure(). Ordered JSON keeps members in insertion order, so the keys come out in the order they
 * are written here.
 */
#include "platform/actions/action_json.h"

#include <fmt/format.h>

#include "platform/base/overloaded.h"

namespace kesa_actions {
namespace {

using Json = nlohmann::ordered_json;

Json parameter_json(const ActionParameter& p) {
    // Any kind other than File is written as "text".
    return Json{{"name", p.name},
                {"kind", p.kind == ParameterKind::File ? "file" : "text"},
                {"label", p.label},
                {"hint", p.hint},
                {"description", p.description},
                {"optional", p.optional}};
}

// Every unsuccessful result has the same four members, so a reader can check "ok" and then read
// "code" and "error".
Json failure(std::string_view outcome, std::string_view code, std::string_view message) {
    return Json{{"ok", false}, {"outcome", outcome}, {"code", code}, {"error", message}};
}

}  // namespace

Json action_json(const ActionSpec& action) {
    Json out{{"id", action.id()}, {"label", action.label()}, {"destructive", action.is_destructive()}};
    Json parameters = Json::array();
    for (const ActionParameter& p : action.parameters()) parameters.push_back(parameter_json(p));
    out["parameters"] = std::move(parameters);
    // The three optional members are added only when set and come after "parameters". An action
    // with none of them has exactly four members.
    if (const auto& why = action.unavailability()) out["unavailable"] = {{"code", why->code}, {"reason", why->reason}};
    if (const auto& c = action.contract()) out["contract"] = {{"local_view", c->local_view}, {"one_shot", c->one_shot}};
    if (const auto& op = action.fixed_operation()) out["operation"] = {{"type", op->type}, {"payload", op->payload}};
    return out;
}

Json resource_json(const Resource& resource) {
    Json actions = Json::array();
    for (const ActionSpec& a : resource.actions) actions.push_back(action_json(a));
    Json children = Json::array();
    // Recurses once per level of children, so stack depth grows with the tree's depth.
    for (const Resource& child : resource.children) children.push_back(resource_json(child));
    return Json{{"kind", resource.kind},
                {"address", resource.address},
                {"label", resource.label},
                {"actions", std::move(actions)},
                {"children", std::move(children)}};
}

Json outcome_json(const InvokeOutcome& result) {
    // Cancelled reuses "cancelled" as its code, and NotHandled supplies both its code and a fixed
    // message, because neither outcome carries a code of its own.
    return std::visit(base::Overloaded{
                          [](const outcome::Completed&) { return Json{{"ok", true}, {"outcome", "completed"}}; },
                          [](const outcome::Pending&) { return Json{{"ok", true}, {"outcome", "pending"}}; },
                          [](const outcome::Failed& f) { return failure("failed", f.code, f.message); },
                          [](const outcome::Cancelled& c) { return failure("cancelled", "cancelled", c.message); },
                          [](const outcome::NotHandled&) {
                              return failure("not_handled", "not_handled", "no receiver takes this operation");
                          },
                      },
                      result);
}

Json refusal_json(const InvokeError& error) { return failure("refused", error.code, error.message); }

}  // namespace kesa_actions
