/*
 * Shared helpers for the save tests. `mark`, `comment` and `signature` fill document records, and
 * `full_review` combines them into one SaveContent. `save_and_wait` wraps that content in a
 * SaveTicket, submits it as a Save and waits for the prepared or failed answer carrying that
 * save's id. Callers publish afterwards themselves, submitting PublishSave with the same ticket
 * and waiting for SavePublished. `private_dirs_in` lists the hidden save directories a save leaves
 * beside its destination, so a test can count them before and after a worker starts.
 */
#pragma once
// Shared by the save tests: a review with every kind of mark, running a save
// through the worker, and the poppler command-line tools that read the saved
// file back.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/blocking_client.h"
#include "engine/save_content.h"
#include "tests/engine/grey_png.h"
#include "tests/engine/run_command.h"

namespace pdf_viewer::engine::testing {

inline document::Annotation mark(std::string id, std::uint64_t page, document::AnnoGeom geom,
                                 document::AnnoColor color = document::AnnoColor::Yellow) {
    document::Annotation a;
    a.id = std::move(id);
    a.page = page;
    a.geom = std::move(geom);
    a.color = color;
    return a;
}

// The id joins anno and created, so comment("n1", …, 101) gives "c-n1-101"; two comments on one
// mark need different created values to get different ids.
inline document::Comment comment(std::string anno, std::string body, std::int64_t created) {
    document::Comment c;
    c.id = "c-" + anno + "-" + std::to_string(created);
    c.anno = std::move(anno);
    c.body = std::move(body);
    c.created = created;
    return c;
}

inline document::Signature signature(std::string id, std::uint64_t page, double x, double y,
                                     std::string signer,
                                     std::optional<std::vector<document::Stroke>> strokes = std::nullopt) {
    document::Signature s;
    s.id = std::move(id);
    s.page = page;
    s.x = x;
    s.y = y;
    s.signer = std::move(signer);
    // The date is fixed, so tests can look for the same signing line in the extracted text.
    s.date = "2024-05-17";
    s.strokes = std::move(strokes);
    return s;
}

// Every kind of mark on page 1 of a US Letter page, with note texts and
// signer names in Latin, Greek and Japanese script.
inline SaveContent full_review() {
    // Six marks: a highlight, an ink path and four notes in different colours; n4 gets no comment
    // while n1 gets two, giving one note without text and one with a reply.
    SaveContent c;
    c.annotations = {
        mark("h1", 1, document::HighlightGeom{72, 90, 200, 24}, document::AnnoColor::Yellow),
        mark("i1", 1, document::InkGeom{{{80, 200}, {120, 240}, {160, 205}, {200, 250}, {240, 210}}},
             document::AnnoColor::Blue),
        mark("n1", 1, document::NoteGeom{330, 150}, document::AnnoColor::Green),
        mark("n2", 1, document::NoteGeom{330, 220}, document::AnnoColor::Pink),
        mark("n3", 1, document::NoteGeom{330, 290}, document::AnnoColor::Purple),
        mark("n4", 1, document::NoteGeom{330, 360}, document::AnnoColor::Yellow),
    };
    c.comments = {
        comment("n1", "Check the totals", 101),
        comment("n2", "この数字を確認してください", 102),
        comment("n3", "Ελέγξτε τα σύνολα", 103),
        comment("n1", "A later reply thread", 104),
    };
    // Only s1 carries strokes, and one of its points has x above 1 and y below 0, unlike the
    // others.
    c.signatures = {
        signature(
            "s1", 1, 72, 480, "Zoë Álvarez",
            std::vector<document::Stroke>{{{0.05, 0.8}, {0.3, 0.1}, {0.5, 0.9}, {0.8, 0.2}, {1.4, -0.2}}}),
        signature("s2", 1, 300, 480, "Μαρία Παπαδοπούλου"),
        signature("s3", 1, 72, 600, "山田太郎"),
        signature("s4", 1, 300, 600, "Ada Lovelace"),
    };
    return c;
}

// Submits a Save for `document` to `target` and waits for its first answer.
inline std::optional<WorkerResult> save_and_wait(BlockingClient& worker, RasterDocId document,
                                                 const std::filesystem::path& target, SaveContent content,
                                                 SaveTicket* ticket_out = nullptr) {
    // If next_request_id yields nothing, no Save is submitted and the result is nullopt.
    auto id = next_request_id();
    if (!id) return std::nullopt;
    SaveTicket ticket{*id, document, target, std::make_shared<const SaveContent>(std::move(content))};
    // The ticket is handed out before submitting so the caller can publish the same save
    // afterwards.
    if (ticket_out != nullptr) *ticket_out = ticket;
    if (!worker.client().submit(request::Save{ticket})) return std::nullopt;
    return worker.wait_for(
        [&](const WorkerResult& r) {
            // Only answers carrying this save's id end the wait, so answers to other requests on
            // the same client are not taken for it.
            if (const auto* p = std::get_if<result::SavePrepared>(&r)) return p->ticket.save_id == *id;
            if (const auto* f = std::get_if<result::SaveFailed>(&r)) return f->ticket.save_id == *id;
            return false;
        },
        std::chrono::seconds(30));
}

// The private save directories in `folder`.
inline std::vector<std::filesystem::path> private_dirs_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".kesa-pdf-")) found.push_back(entry.path());
    return found;
}

}  // namespace pdf_viewer::engine::testing
