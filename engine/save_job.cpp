/*
 * Runs the prepare half of a save: prepare_save stages a flattened, optionally encrypted copy and
 * returns it with its ticket. PreparedSaves holds such results per client and save id until
 * publish, discard or close removes them; dropping a PreparedSave removes its private directory.
 */
#include "engine/save_job.h"

#include <spdlog/spdlog.h>

#include "engine/flatten.h"
#include "engine/page_plan_apply.h"
#include "engine/pdf_profile.h"
#include "engine/worker_errors.h"

namespace pdf_viewer::engine {

base::Result<PreparedSave> prepare_save(RasterDocument& document, const SaveTicket& ticket, const BlobAccess& blobs,
                                        const CopyProtection* protection) {
    if (!ticket.content) return base::fail(base::ErrorKind::Failed, "the save carries no review content");
    TRY_STATUS(check_save_path(ticket.target));
    // The marks' page numbers refer to the plan the save was submitted with;
    // a plan the worker took since must not move them.
    const auto slots = ticket.plan ? TRY(resolve_page_plan(document, *ticket.plan, blobs)) : document.slots();
    auto start = ProfileClock::now();
    auto staged = TRY(StagedSave::create(ticket.target, ticket.save_id));
    if (protection == nullptr) {
        TRY_STATUS(flatten(document, slots, *ticket.content, staged->file()));
    } else {
        const auto plain = staged->directory() / "unprotected.pdf";
        // An early return from either step drops `staged`, and its directory goes with the
        // unprotected file inside it.
        TRY_STATUS(flatten(document, slots, *ticket.content, plain));
        TRY_STATUS(write_protected_copy(plain, staged->file(), *protection));
        std::error_code ignored;
        std::filesystem::remove(plain, ignored);
    }
    profile("flatten (annotated save)", start);
    return PreparedSave{ticket, std::move(staged)};
}

void PreparedSaves::keep(ClientId client, PreparedSave save) {
    const RequestId id = save.ticket.save_id;
    // A second save with the same client and id replaces the first, whose directory is then
    // removed.
    m_saves.insert_or_assign({client, id}, std::move(save));
}

base::Status PreparedSaves::publish(ClientId client, const SaveTicket& ticket) {
    auto it = m_saves.find({client, ticket.save_id});
    if (it == m_saves.end()) return base::fail(base::ErrorKind::NotFound, "{}", kPreparedSaveGone);
    PreparedSave save = std::move(it->second);
    // Erased before the ticket check, so a mismatching ticket also loses the prepared save.
    m_saves.erase(it);
    if (!save.ticket.same_save(ticket)) return base::fail(base::ErrorKind::NotFound, "{}", kPreparedSaveGone);
    return save.staged->publish(ticket.target);
}

void PreparedSaves::discard(ClientId client, const SaveTicket& ticket) {
    m_saves.erase({client, ticket.save_id});
}

void PreparedSaves::close(ClientId client) {
    // Keys are (client, save id) pairs, so this drops the client's saves whatever their ids.
    std::erase_if(m_saves, [&](const auto& entry) { return entry.first.first == client; });
}

}  // namespace pdf_viewer::engine
