#include "engine/flatten.h"

#include <map>

#include "engine/handwriting.h"
#include "engine/pdfium_output.h"

namespace pdf_viewer::engine {

namespace {

// Every slot names a readable page of a loaded source.
base::Status check_slots(const RasterDocument& document) {
    const auto& sources = document.sources();
    for (std::size_t i = 0; i < document.slot_count(); ++i) {
        const auto target = document.slot(i);
        if (!target)
            return base::fail(base::ErrorKind::NotFound, "page {} is still awaiting imported content", i + 1);
        if (target->source >= sources.size())
            return base::fail(base::ErrorKind::NotFound, "page plan references a missing source");
        const auto& pages = sources[target->source].pages;
        if (target->page >= pages.size())
            return base::fail(base::ErrorKind::NotFound,
                              "copying page {} into the output: the source has no such page", i + 1);
        if (pages[target->page].unreadable)
            return base::fail(base::ErrorKind::Corrupt,
                              "copying page {} into the output: the page could not be read", i + 1);
    }
    return {};
}

// Copies the slots in runs of consecutive slots from one source, one PDFium
// call per run.
base::Status copy_slots(PdfiumOutput& output, const RasterDocument& document) {
    std::size_t start = 0;
    while (start < document.slot_count()) {
        const std::uint32_t source = document.slot(start)->source;
        std::vector<int> indices;
        std::size_t end = start;
        for (; end < document.slot_count() && document.slot(end)->source == source; ++end)
            indices.push_back(static_cast<int>(document.slot(end)->page));
        TRY_STATUS(output.copy_pages(*document.sources()[source].document, indices, static_cast<int>(start)));
        start = end;
    }
    return {};
}

// The marks of each page that has any, by 0-based page index.
std::map<std::size_t, PageMarkSet> marks_by_page(const SaveContent& content, std::size_t page_count) {
    std::map<std::size_t, PageMarkSet> pages;
    for (const auto& a : content.annotations)
        if (a.page >= 1 && a.page <= page_count) pages[a.page - 1].annotations.push_back(&a);
    for (const auto& s : content.signatures)
        if (s.page >= 1 && s.page <= page_count) pages[s.page - 1].signatures.push_back(&s);
    return pages;
}

}  // namespace

base::Status flatten(const RasterDocument& document, const SaveContent& content,
                     const std::filesystem::path& output_path) {
    TRY_STATUS(check_slots(document));
    if (document.sources().empty() || !document.sources().front().document)
        return base::fail(base::ErrorKind::NotFound, "page plan references a missing source");
    auto output = TRY(PdfiumOutput::create(document.sources().front().document->library()));
    TRY_STATUS(copy_slots(*output, document));

    const NoteTexts note_texts = note_texts_of(content.comments);
    std::map<std::size_t, std::vector<DrawOp>> drawings;
    std::vector<const TextOp*> texts;
    for (const auto& [index, marks] : marks_by_page(content, document.slot_count())) {
        auto& ops = drawings[index] = mark_drawing(marks, note_texts, handwriting_outline);
        for (const DrawOp& op : ops)
            if (const auto* text = std::get_if<TextOp>(&op)) texts.push_back(text);
    }
    TRY_STATUS(output->prepare_fonts(texts));
    for (const auto& [index, ops] : drawings) TRY_STATUS(output->draw_page(static_cast<int>(index), ops));
    return output->save_to(output_path);
}

}  // namespace pdf_viewer::engine
