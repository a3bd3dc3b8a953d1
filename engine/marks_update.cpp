/*
 * Writes each page's drawn marks into a PDF as one incremental update. page_frame reads a page's
 * visible box and rotation, walking Parent links for inherited keys, and add_marks uses it to turn
 * each PageDrawing into content through mark_content. For every marked page the Contents array is
 * rebuilt as a shared save stream, the page's own streams, a shared restore stream and the new
 * marks stream, and the page's resources gain the font and graphics-state entries the marks name.
 * Fonts are written to the update before any page, and the graphics states once, after every
 * page's content has been built with them.
 */
#include "engine/marks_update.h"

#include <algorithm>

#include "engine/pdf_update.h"

namespace pdf_viewer::engine {

namespace {

// `key` of the page or, when the page lacks it, of the nearest ancestor.
base::Result<std::optional<PdfValue>> inherited(const PdfFile& file, const PdfValue& page,
                                                std::string_view key) {
    // The walk stops after 64 levels, so a Parent chain that loops back on itself still ends, and
    // the key then counts as absent. A found value is resolved, so an indirect reference yields
    // its target.
    PdfValue node = page;
    for (int depth = 0; depth < 64; ++depth) {
        if (const PdfValue* value = node.find(key)) return std::optional(TRY(file.resolve(*value)));
        const PdfValue* parent = node.find("Parent");
        if (parent == nullptr) break;
        node = TRY(file.resolve(*parent));
    }
    return std::optional<PdfValue>();
}

// A box that is missing, not a four-item array, or has a non-number item is treated as absent
// rather than as an error; only a failing resolve fails. Corners are normalised, so [612 792 0 0]
// gives left 0, bottom 0, right 612, top 792.
base::Result<std::optional<PageBox>> box_of(const PdfFile& file, const std::optional<PdfValue>& value) {
    if (!value || !value->is(PdfValue::Kind::Array) || value->items.size() != 4)
        return std::optional<PageBox>();
    double n[4];
    for (int i = 0; i < 4; ++i) {
        const auto item = TRY(file.resolve(value->items[static_cast<std::size_t>(i)])).number();
        if (!item) return std::optional<PageBox>();
        n[i] = *item;
    }
    return std::optional(
        PageBox{std::min(n[0], n[2]), std::min(n[1], n[3]), std::max(n[0], n[2]), std::max(n[1], n[3])});
}

// The page's own content streams, as references.
base::Result<std::vector<PdfValue>> contents_of(const PdfFile& file, const PdfValue& page) {
    const PdfValue* contents = page.find("Contents");
    if (contents == nullptr) return std::vector<PdfValue>();
    // A reference may name a single stream, kept as that reference, or an array of streams, whose
    // items are returned; any other form yields no streams.
    if (contents->is(PdfValue::Kind::Ref)) {
        const PdfValue target = TRY(file.object(contents->ref));
        if (!target.is(PdfValue::Kind::Array)) return std::vector<PdfValue>{*contents};
        return target.items;
    }
    if (contents->is(PdfValue::Kind::Array)) return contents->items;
    return std::vector<PdfValue>();
}

// `resources` with `additions` merged into its sub-dictionary `key`.
base::Status merge_into(const PdfFile& file, PdfValue& resources, std::string_view key,
                        const PdfValue& additions) {
    PdfValue merged = PdfValue::dict();
    if (const PdfValue* existing = resources.find(key)) {
        merged = TRY(file.resolve(*existing));
        // An existing sub-dictionary that resolves to something other than a dictionary is
        // replaced, and additions overwrite entries of the same name.
        if (!merged.is(PdfValue::Kind::Dict)) merged = PdfValue::dict();
    }
    for (const auto& [name, value] : additions.entries) merged.set(name, value);
    resources.set(key, std::move(merged));
    return {};
}

}  // namespace

base::Result<PageFrame> page_frame(const PdfFile& file, const PdfValue& page) {
    auto media = TRY(box_of(file, TRY(inherited(file, page, "MediaBox"))));
    auto crop = TRY(box_of(file, TRY(inherited(file, page, "CropBox"))));
    PageFrame frame;
    // Without any MediaBox the page gets a fixed 612 by 792 box. A crop of 10 10 700 700 over that
    // box leaves 10 10 612 700.
    frame.box = media.value_or(PageBox{0, 0, 612, 792});
    if (crop) {
        // The visible box: the crop box within the media box.
        frame.box = {std::max(crop->left, frame.box.left), std::max(crop->bottom, frame.box.bottom),
                     std::min(crop->right, frame.box.right), std::min(crop->top, frame.box.top)};
    }
    const auto rotate = TRY(inherited(file, page, "Rotate"));
    // A missing or non-number Rotate counts as 0 degrees.
    const auto degrees = rotate ? rotate->number() : std::nullopt;
    frame.quarter_turns = quarter_turns_from_degrees(static_cast<int>(degrees.value_or(0)));
    return frame;
}

base::Status add_marks(PdfFile& file, const std::vector<PageDrawing>& pages, SaveFonts& fonts) {
    const std::vector<std::uint32_t> page_objects = TRY(file.pages());
    PdfUpdate update(file);
    TRY_STATUS(fonts.write(update));
    GraphicsStates states(update);
    const PdfValue fonts_dict = font_resources(fonts);
    // Shared by every marked page: the page's own content goes between them.
    const std::uint32_t save = update.add_stream(PdfValue::dict(), "q\n");
    const std::uint32_t restore = update.add_stream(PdfValue::dict(), "\nQ\n");
    for (const PageDrawing& drawing : pages) {
        // A page index beyond the file's pages fails the whole save.
        if (drawing.page >= page_objects.size())
            return base::fail(base::ErrorKind::Corrupt, "the written PDF lacks page {}", drawing.page + 1);
        const std::uint32_t number = page_objects[drawing.page];
        PdfValue page = TRY(file.object(number));
        const PageFrame frame = TRY(page_frame(file, page));
        const std::string content = mark_content(frame, drawing.ops, drawing.texts, fonts, states);

        PdfValue contents = PdfValue::array({PdfValue::reference(save)});
        for (PdfValue& stream : TRY(contents_of(file, page))) contents.items.push_back(std::move(stream));
        contents.items.push_back(PdfValue::reference(restore));
        contents.items.push_back(PdfValue::reference(update.add_stream(PdfValue::dict(), content)));
        page.set("Contents", std::move(contents));

        // Resources may come from an ancestor; the merged copy is set on this page only.
        auto resources = TRY(inherited(file, page, "Resources")).value_or(PdfValue::dict());
        if (!resources.is(PdfValue::Kind::Dict)) resources = PdfValue::dict();
        TRY_STATUS(merge_into(file, resources, "Font", fonts_dict));
        // states.resources() is taken after this page's content is built, so it includes the
        // states that content named.
        TRY_STATUS(merge_into(file, resources, "ExtGState", states.resources()));
        page.set("Resources", std::move(resources));
        update.write(number, page);
    }
    // The states are written once, after all pages, and the update is finished last, after every
    // page object has been written.
    states.write();
    update.finish();
    return {};
}

}  // namespace pdf_viewer::engine
