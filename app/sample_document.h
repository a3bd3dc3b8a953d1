#pragma once
// The built-in sample: a six-page technical overview drawn from content
// blocks (it is never a PDF), its outline, and the demo review that is seeded
// into its shared document the first time it is shown.
// Plain values, built on the UI thread.

#include <optional>
#include <string>
#include <vector>

#include "document/anno_color.h"
#include "engine/display_document.h"
#include "engine/outline_entry.h"

namespace pdf_viewer::app {

// A rectangle in page space: points, origin at the page's top-left, y down.
struct DemoRect {
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const DemoRect&) const = default;
};

struct DemoReply {
    std::string author;
    std::string body;
};

// A comment thread on the first page. With a note position the thread is
// the note's (a marker on the page); without one it is about the page.
struct DemoThread {
    std::string author;
    std::string body;
    std::vector<DemoReply> replies;
    std::optional<engine::Point> note;
};

struct DemoHighlight {
    DemoRect rect;
    document::AnnoColor color = document::AnnoColor::Yellow;
    std::string author;
};

// The review every fresh copy of the sample starts with, all on the first page.
struct DemoReview {
    std::vector<DemoHighlight> highlights;
    std::vector<DemoThread> threads;  // in thread order: the first is the note's
    std::string signature_date;       // of the signer's typed signature, as the pad writes it: YYYY-MM-DD
    DemoRect signature;
};

struct SampleDocument {
    std::string file_name;                      // "Kesa Technical Overview.pdf"
    std::string title;                          // metadata title: the title line of the first page
    std::string author;                         // metadata author: the company
    std::string signer;                         // the demo signer, shown as the sample's author
    engine::DisplayDocument display;            // title and byline are the metadata's
    std::vector<engine::OutlineEntry> outline;  // 1-based pages, depth 0 for sections
    DemoReview demo;
};

// Builds the sample in memory. Always succeeds; the same value every call.
SampleDocument build_sample_document();

}  // namespace pdf_viewer::app
