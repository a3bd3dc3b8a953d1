/*
 * Merges two contexts member by member. A non-empty string, actor or heads list in the newer
 * context replaces the older one, and a gesture replaces it only when set; empty members never
 * clear older ones.
 */
#include "platform/actions/action_context.h"

namespace kesa_actions {

ActionContext ActionContext::enriched_by(const ActionContext& newer) const {
    ActionContext out = *this;
    if (!newer.app_id.empty()) out.app_id = newer.app_id;
    if (!newer.app_name.empty()) out.app_name = newer.app_name;
    if (!newer.label.empty()) out.label = newer.label;
    if (!newer.actor.empty()) out.actor = newer.actor;
    if (!newer.heads_before.empty()) out.heads_before = newer.heads_before;
    if (newer.gesture) out.gesture = newer.gesture;
    return out;
}

}  // namespace kesa_actions
