#pragma once
// Seeds the sample's demo review into its shared document once: the meta
// record (title, author, "seeded") and, on the first page of the plan, two
// highlights, a note with its thread, two further threads about the page and
// the demo signer's typed signature.
// Thread: the UI thread (the shared document's).

#include "app/sample_document.h"
#include "platform/actions/action_host.h"
#include "platform/base/result.h"
#include "platform/crdt/document.h"

namespace pdf_viewer::app {

enum class DemoSeeding { Seeded, AlreadySeeded };

// Whether the document's meta record says the sample content was written.
bool demo_review_seeded(const crdt::Document& doc);

// When the meta record is not marked seeded: marks it (with the sample's
// title and author) and adds the demo review, the highlights, note, replies
// and signature as typed actions dispatched through `host`, with fresh ids.
// The mark is written first, so a dispatch that fails part-way leaves a
// partial demo rather than a second one on the next attempt. Fails with the
// first refused write or dispatch.
base::Result<DemoSeeding> seed_demo_review(crdt::Document& doc, kesa_actions::ActionHost& host,
                                           const SampleDocument& sample);

}  // namespace pdf_viewer::app
