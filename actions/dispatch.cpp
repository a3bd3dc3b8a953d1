/*
 * Sends typed review actions through the action host. dispatch_typed_action encodes the action
 * with the review codec and builds a context naming the application, with a label taken from the
 * encoded variant's name. It dispatches under the typed action type and logs any failure on a
 * named logger that is created on first use.
 */
#include "actions/dispatch.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "actions/typed_action_receiver.h"
#include "document/action_codec.h"
#include "platform/actions/humanize_identifier.h"

namespace pdf_viewer::actions {
namespace {

std::shared_ptr<spdlog::logger> operation_logger() {
    // Reuses a logger already registered under this name, so repeated failures never register it
    // twice.
    if (auto logger = spdlog::get(std::string(kOperationLogger))) return logger;
    try {
        return spdlog::stderr_color_mt(std::string(kOperationLogger));
    } catch (const spdlog::spdlog_ex&) {
        // Registered by someone else between the lookup and the creation.
        return spdlog::get(std::string(kOperationLogger));
    }
}

}  // namespace

std::string typed_action_label(const nlohmann::ordered_json& encoded) {
    // Only a one-member object yields a name; any other shape gets the fallback label. The member
    // key is turned into words by humanize_identifier.
    if (!encoded.is_object() || encoded.size() != 1) return std::string(kFallbackLabel);
    return kesa_actions::humanize_identifier(encoded.begin().key());
}

kesa_actions::ActionContext typed_action_context(const nlohmann::ordered_json& encoded) {
    kesa_actions::ActionContext context;
    context.app_id = kAppId;
    context.app_name = kAppDisplayName;
    context.label = typed_action_label(encoded);
    return context;
}

base::Status dispatch_typed_action(kesa_actions::ActionHost& host, crdt::Document& doc,
                                   const document::PdfViewerAction& action) {
    auto encoded = document::encode_action(action);
    auto context = typed_action_context(encoded);
    auto status = host.dispatch_with_context(doc, std::string(kTypedActionType), std::move(encoded),
                                             std::move(context));
    // The status is returned whether or not it failed; logging is skipped if no logger could be
    // obtained.
    if (!status) {
        if (auto logger = operation_logger())
            logger->error("action dispatch failed: {}", status.error().message);
    }
    return status;
}

}  // namespace pdf_viewer::actions
