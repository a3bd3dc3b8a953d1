#pragma once
// Requests the UI submits to the "pdf-source" worker and the results it
// drains back. All are plain values: requests are copied into the worker's
// queues; pictures and text layers in results are shared read-only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "document/page_plan_entry.h"
#include "engine/open_error.h"
#include "engine/open_result.h"
#include "engine/page_geometry.h"
#include "engine/picture.h"
#include "engine/protected_copy.h"
#include "engine/text_layer.h"
#include "engine/worker_ids.h"
#include "platform/base/secret.h"

namespace pdf_viewer::engine {

// The review content a save draws into its pages (engine/save_content.h).
struct SaveContent;

// Identifies one save through its Save, Publish save and Discard save.
struct SaveTicket {
    RequestId save_id;
    RasterDocId document;
    std::filesystem::path target;
    std::shared_ptr<const SaveContent> content;  // shared read-only with the UI
    // The page plan the content's page numbers refer to, as it was when the
    // save was submitted; the worker may have taken a newer plan before it
    // runs the save. None: the pages as the worker shows them then (for a
    // caller that composes and saves in one sequence).
    std::optional<std::vector<document::PagePlanEntry>> plan = std::nullopt;

    // Tickets are compared by identity of the save, not by content.
    bool same_save(const SaveTicket& other) const {
        return save_id == other.save_id && document == other.document && target == other.target;
    }
};

// The fields of an Import request, returned unchanged with its result.
struct ImportRequest {
    RasterDocId document;
    std::filesystem::path path;
    RequestId request_id;
    std::uint32_t current_page = 0;       // the UI's page position when the import began
    std::optional<std::string> after_id;  // page-plan entry after which pages go
};

// What an import found: the stored bytes' hash, "pdf" or "image", and the
// size of each page in points.
struct PreparedImport {
    std::string content_hash;
    std::string content_kind;
    std::vector<PageSize> page_sizes;
};

namespace request {

// `password` opens an encrypted file; the worker wipes it once the file is
// parsed, and a superseded Open comes back without it.
struct Open {
    std::filesystem::path path;
    RequestId request_id;
    std::optional<base::Secret> password = std::nullopt;
};
struct KeepDocument {
    RasterDocId document;
};
struct CancelOpen {
    RequestId request_id;
};
struct RenderPage {
    RasterDocId document;
    std::uint32_t slot = 0;   // 0-based position in the displayed order
    std::uint32_t width = 0;  // pixels; normalised to 24-px steps on submission
};
struct ExtractText {
    RasterDocId document;
    std::uint32_t slot = 0;
};
// `plan_id` is the composition's ticket: a fresh request id that both of its
// results echo, so a client that sent a newer plan can tell an older plan's
// answer from the one it waits for. A newer plan replaces one still pending
// in the lane; the replaced one gets no result.
struct ApplyPagePlan {
    RasterDocId document;
    RequestId plan_id;
    std::vector<document::PagePlanEntry> entries;
};
// `protection` encrypts the copy (a protected source's); the worker wipes
// it once the copy is written, and no result carries it.
struct Save {
    SaveTicket ticket;
    std::optional<CopyProtection> protection = std::nullopt;
};
struct Import {
    ImportRequest fields;
};
struct PublishSave {
    SaveTicket ticket;
};
struct DiscardSave {
    SaveTicket ticket;
};

}  // namespace request

using Request = std::variant<request::Open, request::KeepDocument, request::CancelOpen,
                             request::RenderPage, request::ExtractText, request::ApplyPagePlan,
                             request::Save, request::Import, request::PublishSave,
                             request::DiscardSave>;

namespace result {

struct Opened {
    RequestId request_id;
    OpenResult open;

    // The raster document of a native open (a fallback open has none).
    RasterDocId document() const { return raster_doc_of(request_id); }
};
struct OpenFailed {
    RequestId request_id;
    std::string message;
    OpenErrorKind kind = OpenErrorKind::Other;
};
struct SupersededOpen {
    request::Open open;
};
// Pictures and texts (and their failures) name the page plan their slot was
// resolved under: `plan` is the ticket of the last ApplyPagePlan the document
// took before the job ran, none (0) while it shows the file's own order. A
// client that has taken a newer plan, or not yet the one named, drops them:
// the slot may hold another page now.
//
// `width` is the normalised requested width; the picture may be narrower
// when the page is too tall for the pixel cap.
struct PagePicture {
    RasterDocId document;
    std::uint32_t slot = 0;
    std::uint32_t width = 0;
    SharedPicture picture;
    RequestId plan;
};
struct PageText {
    RasterDocId document;
    std::uint32_t slot = 0;
    SharedTextLayer text;
    RequestId plan;
};
struct RenderFailed {
    RasterDocId document;
    std::uint32_t slot = 0;
    std::uint32_t width = 0;
    std::string message;  // empty when the page simply has no picture
    RequestId plan;
};
struct TextFailed {
    RasterDocId document;
    std::uint32_t slot = 0;
    std::string message;
    RequestId plan;
};
// A picture or text layer (or its failure) the worker had to drop before
// the client took it, since undrained large results are bounded: whoever
// waits for it asks again.
struct ResultDropped {
    RasterDocId document;
    std::uint32_t slot = 0;
    std::optional<std::uint32_t> width;  // the picture's width; none for a text layer
    RequestId plan;
};
struct PlanApplied {
    RasterDocId document;
    RequestId plan_id;  // the ticket of the ApplyPagePlan this answers
    // Per slot; nullopt while a page awaits content (imported bytes not here yet).
    std::vector<std::optional<ListedPage>> pages;
};
struct PlanFailed {
    RasterDocId document;
    RequestId plan_id;  // the ticket of the ApplyPagePlan this answers
    std::string message;
};
struct ImportReady {
    ImportRequest request;
    PreparedImport prepared;
};
struct ImportFailed {
    ImportRequest request;
    std::string message;
};
struct SavePrepared {
    SaveTicket ticket;
};
struct SavePublished {
    SaveTicket ticket;
};
struct SaveFailed {
    SaveTicket ticket;
    std::string message;
};

}  // namespace result

using WorkerResult =
    std::variant<result::Opened, result::OpenFailed, result::SupersededOpen, result::PagePicture,
                 result::PageText, result::RenderFailed, result::TextFailed, result::PlanApplied,
                 result::PlanFailed, result::ImportReady, result::ImportFailed,
                 result::SavePrepared, result::SavePublished, result::SaveFailed, result::ResultDropped>;

// Pictures and text layers (and their failures) are "large" results, bounded
// in count and bytes; everything else is "small".
bool is_large_result(const WorkerResult& result);

}  // namespace pdf_viewer::engine
