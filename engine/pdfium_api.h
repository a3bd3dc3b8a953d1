#pragma once
// Our own declarations of the PDFium C interface we call. The library is
// loaded at run time, so nothing here links against PDFium: each function is
// a pointer in PdfiumApi, resolved by name with dlsym. Only engine/pdfium_*
// files and the engine's job code see these types; nothing above the engine
// does.
//
// Conventions of the C interface: points are 1/72 inch, page user space has
// its origin at the bottom-left of the page's box with y growing upwards, and
// texts come back as UTF-16LE with a terminating NUL, sizes in bytes.

#include <cstddef>

namespace pdf_viewer::engine::pdfium {

struct DocumentHandle;
struct PageHandle;
struct TextPageHandle;
struct BitmapHandle;
struct BookmarkHandle;
struct DestHandle;
struct ActionHandle;
struct PageObjectHandle;
struct FontHandle;

using FPDF_DOCUMENT = DocumentHandle*;
using FPDF_PAGE = PageHandle*;
using FPDF_TEXTPAGE = TextPageHandle*;
using FPDF_BITMAP = BitmapHandle*;
using FPDF_BOOKMARK = BookmarkHandle*;
using FPDF_DEST = DestHandle*;
using FPDF_ACTION = ActionHandle*;
using FPDF_PAGEOBJECT = PageObjectHandle*;
using FPDF_FONT = FontHandle*;
using FPDF_BOOL = int;
using FPDF_DWORD = unsigned long;
using FPDF_BYTESTRING = const char*;
using FPDF_WIDESTRING = const unsigned short*;  // UTF-16LE, NUL-terminated

// The sink FPDF_SaveAsCopy writes the document through; WriteBlock returns
// non-zero on success.
struct FPDF_FILEWRITE {
    int version;
    int (*WriteBlock)(FPDF_FILEWRITE* self, const void* data, unsigned long size);
};

struct FS_RECTF {
    float left;
    float top;
    float right;
    float bottom;
};

struct FS_SIZEF {
    float width;
    float height;
};

// Version 2 of the initialisation record: font paths and the (unused)
// JavaScript isolate fields.
struct FPDF_LIBRARY_CONFIG {
    int version;
    const char** user_font_paths;
    void* isolate;
    unsigned int v8_embedder_slot;
};

// Bitmap formats and render flags we use.
inline constexpr int kBitmapBgra = 4;
inline constexpr int kRenderAnnotations = 0x01;
inline constexpr int kRenderReverseByteOrder = 0x10;  // RGBA instead of BGRA

// Save flags we use.
inline constexpr unsigned long kSaveNoIncremental = 2;

// Last-error codes that matter to us.
inline constexpr unsigned long kErrorPassword = 4;

// Every entry point the engine resolves. A library missing any one of them is
// not used. X(return type, name, parameter list).
#define PV_PDFIUM_FUNCTIONS(X)                                                                  \
    X(void, FPDF_InitLibraryWithConfig, (const FPDF_LIBRARY_CONFIG*))                           \
    X(void, FPDF_DestroyLibrary, ())                                                            \
    X(unsigned long, FPDF_GetLastError, ())                                                     \
    X(FPDF_DOCUMENT, FPDF_LoadMemDocument64, (const void*, std::size_t, FPDF_BYTESTRING))       \
    X(FPDF_DOCUMENT, FPDF_CreateNewDocument, ())                                                \
    X(void, FPDF_CloseDocument, (FPDF_DOCUMENT))                                                \
    X(int, FPDF_GetPageCount, (FPDF_DOCUMENT))                                                  \
    X(FPDF_BOOL, FPDF_GetPageSizeByIndexF, (FPDF_DOCUMENT, int, FS_SIZEF*))                     \
    X(unsigned long, FPDF_GetMetaText, (FPDF_DOCUMENT, FPDF_BYTESTRING, void*, unsigned long))  \
    X(int, FPDF_GetSecurityHandlerRevision, (FPDF_DOCUMENT))                                    \
    X(unsigned long, FPDF_GetDocUserPermissions, (FPDF_DOCUMENT))                               \
    X(FPDF_PAGE, FPDF_LoadPage, (FPDF_DOCUMENT, int))                                           \
    X(void, FPDF_ClosePage, (FPDF_PAGE))                                                        \
    X(float, FPDF_GetPageWidthF, (FPDF_PAGE))                                                   \
    X(float, FPDF_GetPageHeightF, (FPDF_PAGE))                                                  \
    X(int, FPDFPage_GetRotation, (FPDF_PAGE))                                                   \
    X(FPDF_BOOL, FPDF_GetPageBoundingBox, (FPDF_PAGE, FS_RECTF*))                               \
    X(FPDF_BOOL, FPDF_PageToDevice,                                                             \
      (FPDF_PAGE, int, int, int, int, int, double, double, int*, int*))                         \
    X(FPDF_BITMAP, FPDFBitmap_CreateEx, (int, int, int, void*, int))                            \
    X(void, FPDFBitmap_Destroy, (FPDF_BITMAP))                                                  \
    X(void, FPDF_RenderPageBitmap, (FPDF_BITMAP, FPDF_PAGE, int, int, int, int, int, int))      \
    X(FPDF_TEXTPAGE, FPDFText_LoadPage, (FPDF_PAGE))                                            \
    X(void, FPDFText_ClosePage, (FPDF_TEXTPAGE))                                                \
    X(int, FPDFText_CountChars, (FPDF_TEXTPAGE))                                                \
    X(unsigned int, FPDFText_GetUnicode, (FPDF_TEXTPAGE, int))                                  \
    X(FPDF_BOOL, FPDFText_GetLooseCharBox, (FPDF_TEXTPAGE, int, FS_RECTF*))                     \
    X(int, FPDFText_IsGenerated, (FPDF_TEXTPAGE, int))                                          \
    X(FPDF_BOOKMARK, FPDFBookmark_GetFirstChild, (FPDF_DOCUMENT, FPDF_BOOKMARK))                \
    X(FPDF_BOOKMARK, FPDFBookmark_GetNextSibling, (FPDF_DOCUMENT, FPDF_BOOKMARK))               \
    X(unsigned long, FPDFBookmark_GetTitle, (FPDF_BOOKMARK, void*, unsigned long))              \
    X(FPDF_DEST, FPDFBookmark_GetDest, (FPDF_DOCUMENT, FPDF_BOOKMARK))                          \
    X(FPDF_ACTION, FPDFBookmark_GetAction, (FPDF_BOOKMARK))                                     \
    X(FPDF_DEST, FPDFAction_GetDest, (FPDF_DOCUMENT, FPDF_ACTION))                              \
    X(int, FPDFDest_GetDestPageIndex, (FPDF_DOCUMENT, FPDF_DEST))                               \
    X(FPDF_PAGE, FPDFPage_New, (FPDF_DOCUMENT, int, double, double))                            \
    X(FPDF_PAGEOBJECT, FPDFPageObj_NewImageObj, (FPDF_DOCUMENT))                                \
    X(void, FPDFPageObj_Destroy, (FPDF_PAGEOBJECT))                                             \
    X(FPDF_BOOL, FPDFImageObj_SetBitmap, (FPDF_PAGE*, int, FPDF_PAGEOBJECT, FPDF_BITMAP))       \
    X(FPDF_BOOL, FPDFImageObj_SetMatrix,                                                        \
      (FPDF_PAGEOBJECT, double, double, double, double, double, double))                        \
    X(void, FPDFPage_InsertObject, (FPDF_PAGE, FPDF_PAGEOBJECT))                                \
    X(FPDF_BOOL, FPDFPage_GenerateContent, (FPDF_PAGE))                                         \
    X(FPDF_BOOL, FPDF_ImportPagesByIndex,                                                       \
      (FPDF_DOCUMENT, FPDF_DOCUMENT, const int*, unsigned long, int))                           \
    X(FPDF_BOOL, FPDF_SaveAsCopy, (FPDF_DOCUMENT, FPDF_FILEWRITE*, FPDF_DWORD))                  \
    X(FPDF_BOOL, FPDFPageObj_GetBounds, (FPDF_PAGEOBJECT, float*, float*, float*, float*))      \
    X(FPDF_FONT, FPDFText_LoadStandardFont, (FPDF_DOCUMENT, FPDF_BYTESTRING))                   \
    X(void, FPDFFont_Close, (FPDF_FONT))                                                        \
    X(FPDF_PAGEOBJECT, FPDFPageObj_CreateTextObj, (FPDF_DOCUMENT, FPDF_FONT, float))            \
    X(FPDF_BOOL, FPDFText_SetText, (FPDF_PAGEOBJECT, FPDF_WIDESTRING))

struct PdfiumApi {
#define PV_PDFIUM_DECLARE(ret, name, params) ret(*name) params = nullptr;
    PV_PDFIUM_FUNCTIONS(PV_PDFIUM_DECLARE)
#undef PV_PDFIUM_DECLARE
};

}  // namespace pdf_viewer::engine::pdfium
