#pragma once
// The loaded PDFium library: the dlopen handle, the resolved entry points and
// the one process-wide lock that serialises every call into PDFium (PDFium is
// not safe for concurrent use). Thread: any; in practice the PDF worker.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/pdfium_api.h"
#include "platform/base/result.h"

namespace pdf_viewer::engine {

class PdfiumLibrary {
public:
    // Opens the shared library at `path_or_name` and resolves every entry
    // point. Fails (NotFound) when the loader refuses the file or a symbol is
    // missing. Does not initialise PDFium; see native_backend(). The library
    // handle is never closed, as PDFium keeps global state.
    static base::Result<std::unique_ptr<PdfiumLibrary>> bind(const std::string& path_or_name);

    // Calls one PDFium entry point under the process-wide lock:
    //   pdfium.call<&pdfium::PdfiumApi::FPDF_GetPageCount>(doc)
    template <auto Entry, class... Args>
    auto call(Args&&... args) const {
        std::lock_guard lock(m_call_mutex);
        return (m_api.*Entry)(std::forward<Args>(args)...);
    }

    // Runs `body` with the lock held, for sequences that must not interleave
    // with other callers, such as a load followed by FPDF_GetLastError. The
    // body receives the raw entry points and must not call call().
    template <class Body>
    auto with_lock(Body&& body) const {
        std::lock_guard lock(m_call_mutex);
        return body(m_api);
    }

    // FPDF_InitLibraryWithConfig, once per process.
    void initialise() const;
    // FPDF_DestroyLibrary, once, after the last use.
    void destroy() const;

    const std::string& path() const { return m_path; }

private:
    PdfiumLibrary(std::string path, pdfium::PdfiumApi api) : m_path(std::move(path)), m_api(api) {}

    std::string m_path;
    pdfium::PdfiumApi m_api;
    static std::mutex m_call_mutex;  // one lock for every binding in the process
};

// Discovery inputs, read from the environment by native_backend() and passed
// explicitly in tests.
struct DiscoveryEnvironment {
    std::optional<std::string> pdfium_lib;  // KESA_PDFIUM_LIB, when set and valid UTF-8
    std::optional<std::string> home;        // HOME, when set
};

// The fixed candidate paths, in the order they are tried.
std::vector<std::string> pdfium_candidates(const std::optional<std::string>& home);

// Tries, in order: the KESA_PDFIUM_LIB path (without an existence test), each
// candidate that `exists`, then the bare "libpdfium.so" for the loader's own
// search. `try_bind` attempts one path and says whether it bound; the first
// success wins and its path is returned.
std::optional<std::string> discover_pdfium(const DiscoveryEnvironment& environment,
                                           const std::function<bool(const std::string&)>& exists,
                                           const std::function<bool(const std::string&)>& try_bind);

// The process-wide PDFium handle: discovery runs once, on the first call
// (concurrent first callers wait for it); later calls return the cached
// outcome, which is nullptr when no usable library was found. The library is
// initialised before it is published and stays loaded until exit.
const PdfiumLibrary* native_backend();

// Frees PDFium's process-wide state (FPDF_DestroyLibrary) if it was
// initialised, once; native_backend() returns nullptr from then on. For the
// worker's shutdown at exit: call it only when no thread uses PDFium any
// more and every document is closed.
void release_native_backend();

}  // namespace pdf_viewer::engine
