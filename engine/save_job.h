#pragma once
// The worker's two-phase save: a Save writes the flattened document into a
// private directory and keeps it as a prepared save; a Publish save moves it
// onto the destination; a Discard save, a failed publish or the client's
// Close drops it with its directory. Thread: worker only.

#include <map>
#include <memory>
#include <utility>

#include "engine/blob_access.h"
#include "engine/raster_document.h"
#include "engine/save_staging.h"
#include "engine/worker_messages.h"

namespace pdf_viewer::engine {

struct PreparedSave {
    SaveTicket ticket;
    std::unique_ptr<StagedSave> staged;  // removes the private directory when dropped
};

// Stages and flattens the pages of the ticket's plan (imported sources load
// through `blobs`), or the document's current slots when it has none; with
// `protection`, the staged copy is the encrypted one (the plain one never
// leaves the private directory). Errors: those of check_save_path,
// resolve_page_plan, StagedSave::create, flatten and write_protected_copy;
// "the save carries no review content" for a ticket without content.
base::Result<PreparedSave> prepare_save(RasterDocument& document, const SaveTicket& ticket, const BlobAccess& blobs,
                                        const CopyProtection* protection = nullptr);

// The prepared saves of every client, by (client, save id).
class PreparedSaves {
  public:
    void keep(ClientId client, PreparedSave save);

    // Publishes the client's prepared save of `ticket` and drops it, whatever
    // the outcome. Errors: "the prepared save is no longer available" when
    // there is none or it was made for another ticket, and those of
    // StagedSave::publish.
    base::Status publish(ClientId client, const SaveTicket& ticket);

    // Drops the client's prepared save of `ticket`, if any.
    void discard(ClientId client, const SaveTicket& ticket);

    // Drops every prepared save of the client.
    void close(ClientId client);

  private:
    std::map<std::pair<ClientId, RequestId>, PreparedSave> m_saves;
};

}  // namespace pdf_viewer::engine
