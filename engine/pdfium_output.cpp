#include "engine/pdfium_output.h"

#include <cstdio>
#include <memory>
#include <string>

#include "engine/font_subset.h"
#include "engine/text_encoding.h"

namespace pdf_viewer::engine {

using pdfium::FPDF_PAGEOBJECT;
using pdfium::PdfiumApi;

namespace {

constexpr const char* kRefused = "PDFium refused";

std::size_t font_slot(RunFont font) {
    return static_cast<std::size_t>(font);
}

// Where page-space points land in the page's user space.
struct Placement {
    PageFrame frame;

    Point user(Point p) const { return user_from_page(frame, p); }
    // The matrix that sets text upright on the displayed page with its
    // baseline starting at page point `origin`.
    std::array<double, 6> text_matrix(Point origin) const {
        const Point o = user(origin);
        const Point right = user({origin.x + 1, origin.y});
        const Point up = user({origin.x, origin.y - 1});
        return {right.x - o.x, right.y - o.y, up.x - o.x, up.y - o.y, o.x, o.y};
    }
};

base::Status emit_path(const PdfiumApi& api, pdfium::FPDF_PAGE page, const Placement& at, const PathOp& op) {
    if (op.segments.empty() || op.segments.front().kind != PathSegment::Kind::Move) return {};
    const Point start = at.user(op.segments.front().to);
    FPDF_PAGEOBJECT path =
        api.FPDFPageObj_CreateNewPath(static_cast<float>(start.x), static_cast<float>(start.y));
    if (path == nullptr) return base::fail(base::ErrorKind::Failed, "{}: {}", op.what, kRefused);
    bool ok = true;
    for (std::size_t i = 1; i < op.segments.size() && ok; ++i) {
        const PathSegment& s = op.segments[i];
        const Point to = at.user(s.to);
        const auto x = static_cast<float>(to.x), y = static_cast<float>(to.y);
        switch (s.kind) {
            case PathSegment::Kind::Move:
                ok = api.FPDFPath_MoveTo(path, x, y);
                break;
            case PathSegment::Kind::Line:
                ok = api.FPDFPath_LineTo(path, x, y);
                break;
            case PathSegment::Kind::Close:
                ok = api.FPDFPath_Close(path);
                break;
            case PathSegment::Kind::Cubic: {
                const Point c1 = at.user(s.c1), c2 = at.user(s.c2);
                ok = api.FPDFPath_BezierTo(path, static_cast<float>(c1.x), static_cast<float>(c1.y),
                                           static_cast<float>(c2.x), static_cast<float>(c2.y), x, y);
                break;
            }
        }
    }
    ok = ok && api.FPDFPath_SetDrawMode(path, op.fill ? pdfium::kFillWinding : pdfium::kFillNone,
                                        op.stroke ? 1 : 0);
    if (ok && op.fill)
        ok = api.FPDFPageObj_SetFillColor(path, op.fill->r, op.fill->g, op.fill->b, op.fill->a);
    if (ok && op.stroke) {
        const StrokeLook& look = *op.stroke;
        ok = api.FPDFPageObj_SetStrokeColor(path, look.color.r, look.color.g, look.color.b, look.color.a) &&
             api.FPDFPageObj_SetStrokeWidth(path, static_cast<float>(look.width)) &&
             api.FPDFPageObj_SetLineJoin(path, look.round ? pdfium::kLineJoinRound : 0) &&
             api.FPDFPageObj_SetLineCap(path, look.round ? pdfium::kLineCapRound : pdfium::kLineCapButt);
    }
    if (!ok) {
        api.FPDFPageObj_Destroy(path);
        return base::fail(base::ErrorKind::Failed, "{}: {}", op.what, kRefused);
    }
    api.FPDFPage_InsertObject(page, path);
    return {};
}

// One line's text objects, not yet on a page, and how far the line reaches.
struct LineObjects {
    std::vector<FPDF_PAGEOBJECT> objects;
    std::vector<double> offsets;  // each object's start along the line
    double extent = 0;

    void destroy(const PdfiumApi& api) {
        for (FPDF_PAGEOBJECT o : objects) api.FPDFPageObj_Destroy(o);
        objects.clear();
    }
};

}  // namespace

base::Result<std::unique_ptr<PdfiumOutput>> PdfiumOutput::create(const PdfiumLibrary& library) {
    auto* handle = library.call<&PdfiumApi::FPDF_CreateNewDocument>();
    if (handle == nullptr)
        return base::fail(base::ErrorKind::Failed, "creating the output document: {}", kRefused);
    return std::unique_ptr<PdfiumOutput>(new PdfiumOutput(PdfiumDocument::adopt(library, handle)));
}

PdfiumOutput::~PdfiumOutput() {
    m_document->library().with_lock([&](const PdfiumApi& api) {
        for (auto* font : m_fonts)
            if (font != nullptr) api.FPDFFont_Close(font);
    });
}

base::Status PdfiumOutput::copy_pages(const PdfiumDocument& source, const std::vector<int>& indices, int at) {
    const bool copied = m_document->library().call<&PdfiumApi::FPDF_ImportPagesByIndex>(
        m_document->handle(), source.handle(), indices.data(), static_cast<unsigned long>(indices.size()),
        at);
    if (!copied)
        return base::fail(base::ErrorKind::Failed, "copying page {} into the output: {}", at + 1, kRefused);
    return {};
}

base::Status PdfiumOutput::prepare_fonts(const std::vector<const TextOp*>& texts) {
    std::array<std::u32string, 5> used;
    for (const TextOp* text : texts) {
        for (const TextRun& run :
             text_runs(code_points_from_utf8(text->text), text->weight, text->size, installed_font))
            used[font_slot(run.font)] += run.text;
    }
    const PdfiumLibrary& library = m_document->library();
    for (RunFont font :
         {RunFont::Helvetica, RunFont::HelveticaBold, RunFont::Sans, RunFont::SansBold, RunFont::Cjk}) {
        auto& slot = m_fonts[font_slot(font)];
        if (used[font_slot(font)].empty() || slot != nullptr) continue;
        if (font == RunFont::Helvetica || font == RunFont::HelveticaBold) {
            const char* name = font == RunFont::Helvetica ? "Helvetica" : "Helvetica-Bold";
            slot = library.call<&PdfiumApi::FPDFText_LoadStandardFont>(m_document->handle(), name);
            if (slot == nullptr)
                return base::fail(base::ErrorKind::Failed, "loading the {} font: {}", name, kRefused);
            continue;
        }
        const FontFile* file = installed_font(font);
        auto bytes = TRY(subset_font(*file, used[font_slot(font)]));
        slot = library.call<&PdfiumApi::FPDFText_LoadFont>(m_document->handle(), bytes.data(),
                                                           static_cast<unsigned>(bytes.size()),
                                                           pdfium::kFontTrueType, 1);
        if (slot == nullptr)
            return base::fail(base::ErrorKind::Failed, "loading the font {}: {}", file->path(), kRefused);
    }
    return {};
}

namespace {

// The objects of `text` at `size` in the prepared fonts, measured along the
// line: Helvetica runs by their bounds, embedded runs by their advances.
LineObjects line_objects(const PdfiumApi& api, pdfium::FPDF_DOCUMENT document,
                         const std::array<pdfium::FPDF_FONT, 5>& fonts, std::u32string_view text,
                         const TextOp& op) {
    LineObjects line;
    for (const TextRun& run : text_runs(text, op.weight, op.size, installed_font)) {
        pdfium::FPDF_FONT font = fonts[font_slot(run.font)];
        FPDF_PAGEOBJECT object =
            font ? api.FPDFPageObj_CreateTextObj(document, font, static_cast<float>(op.size)) : nullptr;
        if (object == nullptr) continue;
        std::u16string wide = utf16_from_code_points(run.text);
        api.FPDFText_SetText(object, reinterpret_cast<const unsigned short*>(wide.c_str()));
        float left = 0, bottom = 0, right = 0, top = 0;
        if (api.FPDFPageObj_GetBounds(object, &left, &bottom, &right, &top))
            line.extent = std::max(line.extent, run.x + static_cast<double>(right));
        if (const FontFile* file = installed_font(run.font)) {
            double advance = 0;
            for (char32_t c : run.text) advance += file->advance(c) * op.size;
            line.extent = std::max(line.extent, run.x + advance);
        }
        line.objects.push_back(object);
        line.offsets.push_back(run.x);
    }
    return line;
}

// The longest start of `text` whose line fits `max_width`.
LineObjects fitted_line(const PdfiumApi& api, pdfium::FPDF_DOCUMENT document,
                        const std::array<pdfium::FPDF_FONT, 5>& fonts, const TextOp& op) {
    const std::u32string text = code_points_from_utf8(op.text);
    LineObjects line = line_objects(api, document, fonts, text, op);
    if (op.max_width <= 0 || line.extent <= op.max_width) return line;
    std::size_t fits = 0, fails = text.size();
    while (fails - fits > 1) {
        const std::size_t mid = (fits + fails) / 2;
        LineObjects trial = line_objects(api, document, fonts, std::u32string_view(text).substr(0, mid), op);
        (trial.extent <= op.max_width ? fits : fails) = mid;
        trial.destroy(api);
    }
    line.destroy(api);
    return line_objects(api, document, fonts, std::u32string_view(text).substr(0, fits), op);
}

}  // namespace

base::Status PdfiumOutput::draw_page(int index, const std::vector<DrawOp>& ops) {
    auto page = PdfiumPage::load(*m_document, index);
    if (!page)
        return base::fail(base::ErrorKind::Failed, "opening page {} to flatten: {}", index + 1, kRefused);
    const Placement at{page->frame()};
    return m_document->library().with_lock([&](const PdfiumApi& api) -> base::Status {
        for (const DrawOp& op : ops) {
            if (const auto* path = std::get_if<PathOp>(&op)) {
                TRY_STATUS(emit_path(api, page->handle(), at, *path));
                continue;
            }
            const auto& text = std::get<TextOp>(op);
            LineObjects line = fitted_line(api, m_document->handle(), m_fonts, text);
            for (std::size_t i = 0; i < line.objects.size(); ++i) {
                const auto m = at.text_matrix({text.baseline.x + line.offsets[i], text.baseline.y});
                FPDF_PAGEOBJECT object = line.objects[i];
                api.FPDFPageObj_SetFillColor(object, text.color.r, text.color.g, text.color.b, text.color.a);
                api.FPDFPageObj_Transform(object, m[0], m[1], m[2], m[3], m[4], m[5]);
                api.FPDFPage_InsertObject(page->handle(), object);
            }
        }
        if (!api.FPDFPage_GenerateContent(page->handle()))
            return base::fail(base::ErrorKind::Failed, "writing the content of page {}: {}", index + 1,
                              kRefused);
        return {};
    });
}

namespace {

struct FileSink : pdfium::FPDF_FILEWRITE {
    std::FILE* file = nullptr;
};

int write_block(pdfium::FPDF_FILEWRITE* self, const void* data, unsigned long size) {
    auto* sink = static_cast<FileSink*>(self);
    return std::fwrite(data, 1, size, sink->file) == size ? 1 : 0;
}

}  // namespace

base::Status PdfiumOutput::save_to(const std::filesystem::path& path) const {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file)
        return base::fail(base::ErrorKind::Io, "saving flattened PDF to {}: cannot create the file",
                          path.string());
    std::setvbuf(file.get(), nullptr, _IOFBF, 1 << 20);
    FileSink sink;
    sink.version = 1;
    sink.WriteBlock = write_block;
    sink.file = file.get();
    if (!m_document->library().call<&PdfiumApi::FPDF_SaveAsCopy>(m_document->handle(), &sink,
                                                                 pdfium::kSaveNoIncremental))
        return base::fail(base::ErrorKind::Io, "saving flattened PDF to {}: {}", path.string(),
                          "PDFium could not write it");
    if (std::fclose(file.release()) != 0)
        return base::fail(base::ErrorKind::Io, "saving flattened PDF to {}: {}", path.string(),
                          "the disk refused the data");
    return {};
}

}  // namespace pdf_viewer::engine
