#pragma once
// What the viewer shows for an opened file or the built-in sample: a title, a
// byline, a default page size and the pages. Pages rasterised from a PDF carry
// no blocks (their pictures come from the render worker); text pages of the
// fallback reader and the sample carry an ordered list of content blocks that
// the canvas lays out top to bottom.
//
// Plain values: built on the worker (or by the sample), then moved to the UI
// thread and read there only.

#include <string>
#include <utility>
#include <vector>

#include "engine/listed_page.h"
#include "engine/page_geometry.h"

namespace pdf_viewer::engine {

// US Letter, the size used when nothing better is known.
inline constexpr PageSize kDefaultPageSize{612.0, 792.0};

enum class BlockKind {
    Title,
    Heading,
    Subheading,
    Body,
    Caption,
    AccentLine,
    Figure,  // an illustration panel `height` points high, captioned by `text`
    Rule,    // a thin horizontal line across the text width
    Spacer,  // `height` points of empty space
};

struct ContentBlock {
    BlockKind kind = BlockKind::Body;
    std::string text;   // UTF-8; empty for Rule and Spacer
    double height = 0;  // points; used by Figure and Spacer only

    static ContentBlock text_block(BlockKind kind, std::string text) {
        return ContentBlock{kind, std::move(text), 0};
    }
    static ContentBlock figure(std::string caption, double height) {
        return ContentBlock{BlockKind::Figure, std::move(caption), height};
    }
    static ContentBlock rule() { return ContentBlock{BlockKind::Rule, {}, 0}; }
    static ContentBlock spacer(double height) { return ContentBlock{BlockKind::Spacer, {}, height}; }

    friend bool operator==(const ContentBlock&, const ContentBlock&) = default;
};

struct DisplayPage {
    PageSize size = kDefaultPageSize;  // points
    std::vector<ContentBlock> blocks;  // empty for pages drawn from a picture
    bool unreadable = false;           // drawn as a card: see ListedPage
};

struct DisplayDocument {
    std::string title;
    std::string byline;
    PageSize default_page_size = kDefaultPageSize;
    std::vector<DisplayPage> pages;
};

// One blank page per listed page, for documents whose pages are rasterised;
// the default page size is the first page's, or kDefaultPageSize when there
// is none.
DisplayDocument display_document_from_pages(std::string title, std::string byline,
                                             const std::vector<ListedPage>& pages);

}  // namespace pdf_viewer::engine
