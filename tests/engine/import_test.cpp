// Importing pages through the worker: the page limit, image pages, and the
// blob store that keeps the bytes for collaborators.

#include <gtest/gtest.h>

#include "engine/blocking_client.h"
#include "engine/pdfium_library.h"
#include "platform/store/blob_store.h"
#include "platform/store/sha256_hex.h"
#include "tests/engine/pdf_builder.h"
#include "tests/engine/save_support.h"

namespace pdf_viewer::engine {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Builds a PDF of `pages` identical 300 x 400 pages, naming the file by its count so that
// different counts write different files.
fs::path pdf_of(int pages) {
    testing::PdfRecipe recipe;
    recipe.pages.assign(static_cast<std::size_t>(pages), testing::BuilderPage{"0 0 300 400"});
    return testing::write_pdf(fmt::format("import-{}-pages.pdf", pages), recipe);
}

class Import : public ::testing::Test {
  protected:
    void SetUp() override {
        if (native_backend() == nullptr) GTEST_SKIP() << "PDFium is not installed";
        (void)persist::sha256_hex(std::string_view("init"));
    }

    // Opens a one-page document and imports `path` into it.
    WorkerResult import(const BlobAccess& blobs, const fs::path& path) {
        // The client is built on the caller's blob access, so the import stores its bytes through
        // that access and any overrides it carries.
        BlockingClient worker(blobs);
        auto opened = worker.open(pdf_of(1), 30s);
        EXPECT_TRUE(opened && std::holds_alternative<result::Opened>(*opened));
        const RasterDocId document = std::get<result::Opened>(*opened).document();
        const RequestId id = *next_request_id();
        // The trailing "source-1" is the page the import goes after; the first case checks that it
        // comes back unchanged as `after_id`.
        EXPECT_TRUE(worker.client().submit(request::Import{{document, path, id, 1, "source-1"}}));
        // Only an ImportReady or ImportFailed carrying this request's id ends the wait, so other
        // results from the worker are passed over.
        auto answer = worker.wait_for(
            [&](const WorkerResult& r) {
                if (const auto* ready = std::get_if<result::ImportReady>(&r))
                    return ready->request.request_id == id;
                if (const auto* failed = std::get_if<result::ImportFailed>(&r))
                    return failed->request.request_id == id;
                return false;
            },
            30s);
        EXPECT_TRUE(answer);
        // If the wait times out, a made-up ImportFailed is returned so the callers' variant checks
        // fail with "no answer" instead of dereferencing an empty result.
        return answer ? *answer : WorkerResult{result::ImportFailed{{}, "no answer"}};
    }
};

TEST_F(Import, PagesAndSizesOfImportedFiles) {
    struct Case {
        std::string name;
        fs::path path;
        std::string kind;
        std::size_t pages;
        PageSize first;
    };
    // An image becomes one page 612 wide. The expected heights are not the aspect-scaled 61.2 and
    // 61200, so these two cases pin the short and tall limits of the page height.
    const std::vector<Case> cases{
        {"512-page PDF", pdf_of(512), "pdf", 512, {300, 400}},
        {"10 x 1 PNG", testing::write_temp_file("thin.png", testing::grey_png(10, 1)), "image", 1, {612, 72}},
        {"100 x 10000 PNG",
         testing::write_temp_file("tall.png", testing::grey_png(100, 10000)),
         "image",
         1,
         {612, 3000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh store, so the presence check at the end can only see this case's
        // blob.
        auto store = vdoc::blobstore::BlobStore::in_memory();
        const WorkerResult answer = import(blob_access_from(store), c.path);
        ASSERT_TRUE(std::holds_alternative<result::ImportReady>(answer))
            << std::get<result::ImportFailed>(answer).message;
        const auto& ready = std::get<result::ImportReady>(answer);
        EXPECT_EQ(ready.request.after_id, "source-1") << "the request comes back unchanged";
        EXPECT_EQ(ready.prepared.content_kind, c.kind);
        ASSERT_EQ(ready.prepared.page_sizes.size(), c.pages);
        EXPECT_DOUBLE_EQ(ready.prepared.page_sizes[0].width, c.first.width);
        EXPECT_DOUBLE_EQ(ready.prepared.page_sizes[0].height, c.first.height);
        // 64 characters is the length of a SHA-256 digest written in hex.
        EXPECT_EQ(ready.prepared.content_hash.size(), 64u);
        EXPECT_EQ(store->state(ready.prepared.content_hash), vdoc::blobstore::kPresent);
    }
}

TEST_F(Import, RefusalsNameTheirCause) {
    auto store = vdoc::blobstore::BlobStore::in_memory();
    // Both broken accesses share the store: one fails every put, and the other reports no blob as
    // kept even after a successful put. Either way the import must fail with the same message.
    BlobAccess refusing = blob_access_from(store);
    refusing.put = [](const std::vector<std::uint8_t>&) -> base::Result<std::string> {
        return base::fail(base::ErrorKind::Io, "disk full");
    };
    BlobAccess forgetting = blob_access_from(store);
    forgetting.contains = [](const std::string&) { return false; };
    const fs::path small = pdf_of(2);
    struct Case {
        std::string name;
        BlobAccess blobs;
        fs::path path;
        std::string message;
    };
    // 513 pages is one over the limit that the 512-page case shows is accepted. A missing file's
    // message names the path.
    const std::vector<Case> cases{
        {"513 pages", blob_access_from(store), pdf_of(513), "the PDF exceeds the 512-page import limit"},
        {"put refused", refusing, small, "the local content store refused the import"},
        {"blob not kept", forgetting, small, "the local content store refused the import"},
        {"no file", blob_access_from(store), "/nonexistent/pages.pdf", "reading /nonexistent/pages.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkerResult answer = import(c.blobs, c.path);
        ASSERT_TRUE(std::holds_alternative<result::ImportFailed>(answer));
        EXPECT_EQ(std::get<result::ImportFailed>(answer).message, c.message);
    }
}

}  // namespace
}  // namespace pdf_viewer::engine
