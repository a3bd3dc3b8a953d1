/*
 * Writes a flattened PDF from a page plan: each slot of the plan names a source page, and the
 * output holds those pages in slot order with the annotations and signatures drawn onto them.
 * flatten first checks every slot, then has PDFium copy the pages in runs per source, serialises
 * the result and reparses it as a PdfFile. Marks are then grouped by page, laid out with Helvetica
 * widths measured through PDFium, and added to the file together with the fonts their characters
 * need. The bytes are then written to disk, and each stage is timed.
 */
#include "engine/flatten.h"

#include <cstdio>
#include <map>
#include <memory>

#include "engine/handwriting.h"
#include "engine/marks_update.h"
#include "engine/pdf_profile.h"
#include "engine/pdfium_output.h"

namespace pdf_viewer::engine {

namespace {

using Slots = std::vector<std::optional<SlotTarget>>;

// Every slot names a readable page of a loaded source.
base::Status check_slots(const RasterDocument& document, const Slots& slots) {
    const auto& sources = document.sources();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const auto& target = slots[i];
        // An empty slot fails first and is reported by its 1-based position, so slot 0 is page 1.
        if (!target)
            return base::fail(base::ErrorKind::NotFound, "page {} is still awaiting imported content", i + 1);
        if (target->source >= sources.size())
            return base::fail(base::ErrorKind::NotFound, "page plan references a missing source");
        const auto& pages = sources[target->source].pages;
        if (target->page >= pages.size())
            return base::fail(base::ErrorKind::NotFound,
                              "copying page {} into the output: the source has no such page", i + 1);
        // A page the source could not read is refused as Corrupt, not NotFound.
        if (pages[target->page].unreadable)
            return base::fail(base::ErrorKind::Corrupt,
                              "copying page {} into the output: the page could not be read", i + 1);
    }
    return {};
}

// Copies the slots in runs of consecutive slots from one source, one PDFium
// call per run.
base::Status copy_slots(PdfiumOutput& output, const RasterDocument& document, const Slots& slots) {
    std::size_t start = 0;
    while (start < slots.size()) {
        // Dereferences each slot without a check, so check_slots must have passed first.
        const std::uint32_t source = slots[start]->source;
        std::vector<int> indices;
        std::size_t end = start;
        // A run grows while the source stays the same: slots from sources 0, 0, 1, 0 give three
        // calls, passing start indices 0, 2 and 3.
        for (; end < slots.size() && slots[end]->source == source; ++end)
            indices.push_back(static_cast<int>(slots[end]->page));
        TRY_STATUS(output.copy_pages(*document.sources()[source].document, indices, static_cast<int>(start)));
        start = end;
    }
    return {};
}

// The marks of each page that has any, by 0-based page index, with the
// page's displayed size (`check_slots` found every slot readable).
std::map<std::size_t, PageMarkSet> marks_by_page(const SaveContent& content, const RasterDocument& document,
                                                 const Slots& slots) {
    const std::size_t page_count = slots.size();
    std::map<std::size_t, PageMarkSet> pages;
    // Mark page numbers are 1-based; any outside 1..page_count is skipped, and the ordered map
    // yields pages in index order.
    for (const auto& a : content.annotations)
        if (a.page >= 1 && a.page <= page_count) pages[a.page - 1].annotations.push_back(&a);
    for (const auto& s : content.signatures)
        if (s.page >= 1 && s.page <= page_count) pages[s.page - 1].signatures.push_back(&s);
    for (auto& [index, marks] : pages) {
        const SlotTarget& target = *slots[index];
        marks.page = document.sources()[target.source].pages[target.page].size;
    }
    return pages;
}

// Each marked page's drawing, its texts fitted to their widths and their
// characters noted in `fonts`.
std::vector<PageDrawing> page_drawings(const SaveContent& content, const RasterDocument& document,
                                       const Slots& slots, const PdfiumHelvetica& helvetica, SaveFonts& fonts) {
    // Helvetica runs are measured by PDFium's font; any other run scales its advance by the size,
    // e.g. advance 0.5 at size 12 gives 6.
    const RunWidth width = [&](const TextRun& run, double size) {
        if (run.font == RunFont::Helvetica || run.font == RunFont::HelveticaBold)
            return helvetica.width(run.text, run.font == RunFont::HelveticaBold, size);
        return run.advance * size;
    };
    const LineWidth line_width = [&](std::string_view text, TextWeight weight, double size) {
        return set_width(text, weight, size, width);
    };
    const NoteTexts note_texts = note_texts_of(content.comments);
    std::vector<PageDrawing> drawings;
    for (const auto& [index, marks] : marks_by_page(content, document, slots)) {
        PageDrawing drawing{index, mark_drawing(marks, note_texts, line_width, handwriting_outline), {}};
        // texts gains one entry per TextOp, in the order of ops.
        for (const DrawOp& op : drawing.ops) {
            const auto* text = std::get_if<TextOp>(&op);
            if (text == nullptr) continue;
            drawing.texts.push_back(fitted_runs(*text, width));
            for (const TextRun& run : drawing.texts.back()) fonts.use(run);
        }
        drawings.push_back(std::move(drawing));
    }
    return drawings;
}

base::Status write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // Closing explicitly catches errors that surface only at close; when the write already failed,
    // the short-circuit leaves closing to the deleter.
    if (!written || std::fclose(file.release()) != 0)
        return base::fail(base::ErrorKind::Io, "saving flattened PDF to {}: the disk refused the data",
                          path.string());
    return {};
}

}  // namespace

base::Status flatten(const RasterDocument& document, const Slots& slots, const SaveContent& content,
                     const std::filesystem::path& output_path) {
    TRY_STATUS(check_slots(document, slots));
    // The first source supplies the PDFium library for the output and the Helvetica font.
    if (document.sources().empty() || !document.sources().front().document)
        return base::fail(base::ErrorKind::NotFound, "page plan references a missing source");
    const PdfiumLibrary& library = document.sources().front().document->library();
    // Each stage resets start so its profile line covers only that stage.
    auto start = ProfileClock::now();
    auto output = TRY(PdfiumOutput::create(library));
    TRY_STATUS(copy_slots(*output, document, slots));
    // The copied pages are serialised and reparsed, and the marks are added to that file rather
    // than to the PDFium output.
    auto file = TRY(PdfFile::read(TRY(output->bytes())));
    profile("  flatten: copy pages", start);
    start = ProfileClock::now();
    const auto helvetica = TRY(PdfiumHelvetica::create(library));
    SaveFonts fonts;
    const auto drawings = page_drawings(content, document, slots, *helvetica, fonts);
    profile("  flatten: lay out marks", start);
    start = ProfileClock::now();
    TRY_STATUS(add_marks(file, drawings, fonts));
    profile("  flatten: add marks", start);
    start = ProfileClock::now();
    TRY_STATUS(write_file(output_path, file.bytes()));
    profile("  flatten: write", start);
    return {};
}

}  // namespace pdf_viewer::engine
