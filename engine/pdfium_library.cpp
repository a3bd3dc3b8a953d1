#include "engine/pdfium_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>

#include <spdlog/spdlog.h>

#include "engine/text_encoding.h"

namespace pdf_viewer::engine {

std::mutex PdfiumLibrary::m_call_mutex;

namespace {

// PDFium carries its own FreeType and exports its symbols. In a process that
// already has the system FreeType (every Cairo or GTK process), a plain local
// load would bind PDFium's FreeType calls to the system copy: different
// rendering and a possible ABI mismatch. DEEPBIND makes the library prefer its
// own symbols. The sanitizers refuse DEEPBIND, so their builds go without.
#ifdef PV_SANITIZER_BUILD
constexpr int kDlopenFlags = RTLD_LAZY | RTLD_LOCAL;
#else
constexpr int kDlopenFlags = RTLD_LAZY | RTLD_LOCAL | RTLD_DEEPBIND;
#endif

constexpr const char* kBareLibraryName = "libpdfium.so";

// The process-wide backend slot: filled once by discovery, emptied for good
// by release_native_backend().
std::once_flag g_discovery;
const PdfiumLibrary* g_backend = nullptr;  // intentionally never freed: PDFium stays loaded
std::atomic<bool> g_released{false};

std::optional<std::string> environment_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace

base::Result<std::unique_ptr<PdfiumLibrary>> PdfiumLibrary::bind(const std::string& path_or_name) {
    void* handle = dlopen(path_or_name.c_str(), kDlopenFlags);
    if (handle == nullptr) {
        const char* reason = dlerror();
        return base::fail(base::ErrorKind::NotFound, "loading {}: {}", path_or_name,
                          reason ? reason : "unknown error");
    }
    using namespace pdfium;  // the entry-point list names the C types unqualified
    PdfiumApi api;
    const char* missing = nullptr;
#define PV_PDFIUM_RESOLVE(ret, name, params)                                  \
    if (missing == nullptr) {                                                 \
        api.name = reinterpret_cast<ret(*) params>(dlsym(handle, #name));     \
        if (api.name == nullptr) missing = #name;                             \
    }
    PV_PDFIUM_FUNCTIONS(PV_PDFIUM_RESOLVE)
#undef PV_PDFIUM_RESOLVE
    if (missing != nullptr) {
        // A library without our entry points is of no use; release our
        // reference so a wrong candidate does not stay mapped.
        dlclose(handle);
        return base::fail(base::ErrorKind::NotFound, "{} lacks {}", path_or_name, missing);
    }
    return std::unique_ptr<PdfiumLibrary>(new PdfiumLibrary(path_or_name, api));
}

void PdfiumLibrary::initialise() const {
    pdfium::FPDF_LIBRARY_CONFIG config{};
    config.version = 2;
    call<&pdfium::PdfiumApi::FPDF_InitLibraryWithConfig>(&config);
}

void PdfiumLibrary::destroy() const { call<&pdfium::PdfiumApi::FPDF_DestroyLibrary>(); }

std::vector<std::string> pdfium_candidates(const std::optional<std::string>& home) {
    std::vector<std::string> candidates{
        "/usr/lib64/libpdfium.so",
        "/usr/lib/libpdfium.so",
        "/usr/lib/x86_64-linux-gnu/libpdfium.so",
        "/app/lib/libpdfium.so",
    };
    if (home) candidates.push_back(*home + "/.local/lib/pdfium/libpdfium.so");
    return candidates;
}

std::optional<std::string> discover_pdfium(const DiscoveryEnvironment& environment,
                                           const std::function<bool(const std::string&)>& exists,
                                           const std::function<bool(const std::string&)>& try_bind) {
    if (environment.pdfium_lib && try_bind(*environment.pdfium_lib)) return environment.pdfium_lib;
    for (const std::string& candidate : pdfium_candidates(environment.home)) {
        if (exists(candidate) && try_bind(candidate)) return candidate;
    }
    if (try_bind(kBareLibraryName)) return std::string(kBareLibraryName);
    return std::nullopt;
}

namespace {

const PdfiumLibrary* discover_native_backend() {
    DiscoveryEnvironment environment;
    environment.pdfium_lib = environment_text("KESA_PDFIUM_LIB");
    if (environment.pdfium_lib && !is_valid_utf8(*environment.pdfium_lib)) environment.pdfium_lib.reset();
    environment.home = environment_text("HOME");

    std::unique_ptr<PdfiumLibrary> bound;
    auto exists = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0;
    };
    auto try_bind = [&bound](const std::string& path) {
        auto result = PdfiumLibrary::bind(path);
        if (!result) return false;
        bound = std::move(*result);
        return true;
    };
    if (!discover_pdfium(environment, exists, try_bind)) return nullptr;
    bound->initialise();
    spdlog::debug("PDFium loaded from {}", bound->path());
    return bound.release();
}

}  // namespace

const PdfiumLibrary* native_backend() {
    if (g_released.load(std::memory_order_acquire)) return nullptr;
    std::call_once(g_discovery, [] { g_backend = discover_native_backend(); });
    return g_backend;
}

void release_native_backend() {
    if (g_released.exchange(true, std::memory_order_acq_rel)) return;
    // Settles a discovery that never ran (nothing to release then), or waits
    // for one in progress.
    std::call_once(g_discovery, [] {});
    if (g_backend != nullptr) g_backend->destroy();
}

}  // namespace pdf_viewer::engine
