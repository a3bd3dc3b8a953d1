/*
 * Builds PDFs in memory and measures text with PDFium. PdfiumOutput adopts a fresh empty document,
 * receives pages through copy_pages and serialises itself in bytes(), where a StringSink collects
 * each block PDFium writes. PdfiumHelvetica keeps a scratch document only to own the two standard
 * fonts. It builds a throwaway text object for each width query and closes the fonts in its
 * destructor.
 */
#include "engine/pdfium_output.h"

#include "engine/text_encoding.h"

namespace pdf_viewer::engine {

using pdfium::PdfiumApi;

namespace {

constexpr const char* kRefused = "PDFium refused";

// Derives from FPDF_FILEWRITE so that the pointer PDFium passes back to append_block can be cast
// back to reach the target string.
struct StringSink : pdfium::FPDF_FILEWRITE {
    std::string* out = nullptr;
};

// A nonzero return tells PDFium the block was written.
int append_block(pdfium::FPDF_FILEWRITE* self, const void* data, unsigned long size) {
    static_cast<StringSink*>(self)->out->append(static_cast<const char*>(data), size);
    return 1;
}

}  // namespace

base::Result<std::unique_ptr<PdfiumOutput>> PdfiumOutput::create(const PdfiumLibrary& library) {
    auto* handle = library.call<&PdfiumApi::FPDF_CreateNewDocument>();
    if (handle == nullptr)
        return base::fail(base::ErrorKind::Failed, "creating the output document: {}", kRefused);
    return std::unique_ptr<PdfiumOutput>(new PdfiumOutput(PdfiumDocument::adopt(library, handle)));
}

// `at` is the 0-based insertion index, hence at + 1 in the error message.
base::Status PdfiumOutput::copy_pages(const PdfiumDocument& source, const std::vector<int>& indices, int at) {
    const bool copied = m_document->library().call<&PdfiumApi::FPDF_ImportPagesByIndex>(
        m_document->handle(), source.handle(), indices.data(), static_cast<unsigned long>(indices.size()),
        at);
    if (!copied)
        return base::fail(base::ErrorKind::Failed, "copying page {} into the output: {}", at + 1, kRefused);
    return {};
}

base::Result<std::string> PdfiumOutput::bytes() const {
    std::string out;
    StringSink sink;
    // PDFium's FPDF_FILEWRITE interface expects version 1.
    sink.version = 1;
    sink.WriteBlock = append_block;
    sink.out = &out;
    if (!m_document->library().call<&PdfiumApi::FPDF_SaveAsCopy>(m_document->handle(), &sink,
                                                                 pdfium::kSaveNoIncremental))
        return base::fail(base::ErrorKind::Failed, "writing the flattened PDF: {}", kRefused);
    return out;
}

base::Result<std::unique_ptr<PdfiumHelvetica>> PdfiumHelvetica::create(const PdfiumLibrary& library) {
    auto* handle = library.call<&PdfiumApi::FPDF_CreateNewDocument>();
    if (handle == nullptr) return base::fail(base::ErrorKind::Failed, "measuring text: {}", kRefused);
    std::unique_ptr<PdfiumHelvetica> measure(new PdfiumHelvetica(PdfiumDocument::adopt(library, handle)));
    measure->m_regular = library.call<&PdfiumApi::FPDFText_LoadStandardFont>(handle, "Helvetica");
    measure->m_bold = library.call<&PdfiumApi::FPDFText_LoadStandardFont>(handle, "Helvetica-Bold");
    // On failure, returning the error destroys `measure`, whose destructor closes whichever font
    // did load.
    if (measure->m_regular == nullptr || measure->m_bold == nullptr)
        return base::fail(base::ErrorKind::Failed, "measuring text: {}", kRefused);
    return measure;
}

// The body runs before the member m_scratch is destroyed, so the fonts are closed while the
// document that loaded them still exists.
PdfiumHelvetica::~PdfiumHelvetica() {
    m_scratch->library().with_lock([&](const PdfiumApi& api) {
        if (m_regular != nullptr) api.FPDFFont_Close(m_regular);
        if (m_bold != nullptr) api.FPDFFont_Close(m_bold);
    });
}

double PdfiumHelvetica::width(std::u32string_view text, bool bold, double size) const {
    // FPDFText_SetText takes null-terminated UTF-16, which c_str() of this string provides.
    const std::u16string wide = utf16_from_code_points(text);
    return m_scratch->library().with_lock([&](const PdfiumApi& api) {
        pdfium::FPDF_PAGEOBJECT object = api.FPDFPageObj_CreateTextObj(
            m_scratch->handle(), bold ? m_bold : m_regular, static_cast<float>(size));
        if (object == nullptr) return 0.0;
        float left = 0, bottom = 0, right = 0, top = 0;
        const bool measured =
            api.FPDFText_SetText(object, reinterpret_cast<const unsigned short*>(wide.c_str())) &&
            api.FPDFPageObj_GetBounds(object, &left, &bottom, &right, &top);
        api.FPDFPageObj_Destroy(object);
        // The object starts at origin 0 and is never placed on a page, so its right bound is how
        // far the text reaches; any failed step gives 0.
        return measured ? static_cast<double>(right) : 0.0;
    });
}

}  // namespace pdf_viewer::engine
