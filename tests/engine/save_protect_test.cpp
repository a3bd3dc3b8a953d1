// Saving a protected PDF: the copy is encrypted again (AES-256) when the
// save asks for it, asks for its password on opening and opens with it, and
// the unprotected pages never reach the destination's folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/pdfium_library.h"
#include "platform/store/sha256_hex.h"
#include "tests/engine/encrypted_pdf.h"
#include "tests/engine/pdf_builder.h"
#include "tests/engine/save_support.h"

namespace pdf_viewer::engine {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class SaveProtected : public ::testing::Test {
  protected:
    void SetUp() override {
        if (native_backend() == nullptr) GTEST_SKIP() << "PDFium is not installed";
        ASSERT_TRUE(testing::have_tool("qpdf")) << "qpdf (scripts/setup --tests) is missing";
        (void)persist::sha256_hex(std::string_view("init"));
        m_folder = fs::temp_directory_path() / fmt::format("pv-save-protect-{}", ::getpid());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Opens `source` with `password`, saves it with one mark to `target`
    // (protected as `protection` says, if at all) and publishes it.
    void save(const fs::path& source, const std::string& password, const fs::path& target,
              std::optional<CopyProtection> protection) {
        BlockingClient worker;
        auto opened = worker.open(source, 30s, base::Secret(password));
        ASSERT_TRUE(opened && std::holds_alternative<result::Opened>(*opened));
        SaveContent review;
        review.annotations.push_back(
            testing::mark("h1", 1, document::HighlightGeom{40, 60, 100, 50}, document::AnnoColor::Green));
        auto id = next_request_id();
        ASSERT_TRUE(id);
        const SaveTicket ticket{*id, std::get<result::Opened>(*opened).document(), target,
                                std::make_shared<const SaveContent>(review)};
        ASSERT_TRUE(worker.client().submit(request::Save{ticket, std::move(protection)}));
        auto prepared = worker.wait_for(
            [](const WorkerResult& r) {
                return std::holds_alternative<result::SavePrepared>(r) || std::holds_alternative<result::SaveFailed>(r);
            },
            30s);
        ASSERT_TRUE(prepared);
        if (const auto* failed = std::get_if<result::SaveFailed>(&*prepared)) FAIL() << failed->message;
        ASSERT_TRUE(worker.client().submit(request::PublishSave{ticket}));
        auto published = worker.wait_for(
            [](const WorkerResult& r) {
                return std::holds_alternative<result::SavePublished>(r) || std::holds_alternative<result::SaveFailed>(r);
            },
            30s);
        ASSERT_TRUE(published && std::holds_alternative<result::SavePublished>(*published));
    }

    fs::path m_folder;
};

TEST_F(SaveProtected, TheCopyAsksForItsPasswordAndOpensWithIt) {
    testing::PdfRecipe recipe;
    recipe.pages = {{"0 0 612 792", 0, "Board minutes"}, {"0 0 612 792", 0, "Salaries"}};
    const fs::path plain = testing::write_pdf("protect-source.pdf", recipe);
    auto source = testing::encrypt_pdf(plain, "protect-source-aes256.pdf", testing::Cipher::Aes_256, "sesame");
    ASSERT_TRUE(source) << source.error().message;
    const fs::path target = m_folder / "minutes-annotated.pdf";
    save(*source, "sesame", target, CopyProtection{base::Secret("sesame"), {}});

    BlockingClient reader;
    auto without = reader.open(target, 30s);
    ASSERT_TRUE(without && std::holds_alternative<result::OpenFailed>(*without)) << "the copy opened without a password";
    EXPECT_EQ(std::get<result::OpenFailed>(*without).kind, OpenErrorKind::NeedsPassword);
    auto wrong = reader.open(target, 30s, base::Secret("open sesame"));
    ASSERT_TRUE(wrong && std::holds_alternative<result::OpenFailed>(*wrong));
    auto with = reader.open(target, 30s, base::Secret("sesame"));
    ASSERT_TRUE(with && std::holds_alternative<result::Opened>(*with));
    EXPECT_EQ(std::get<result::Opened>(*with).open.page_list.size(), 2u);

    const auto shown = testing::run_command("qpdf --password=sesame --show-encryption '" + target.string() + "'");
    EXPECT_NE(shown.text.find("R = 6"), std::string::npos) << shown.text;
    EXPECT_NE(shown.text.find("AESv3"), std::string::npos) << shown.text;
    const auto text = testing::run_command("qpdf --password=sesame --decrypt '" + target.string() + "' - | pdftotext - -");
    EXPECT_NE(text.text.find("Salaries"), std::string::npos) << text.text;

    // Nothing unprotected is left beside the copy.
    for (const auto& entry : fs::directory_iterator(m_folder))
        EXPECT_EQ(entry.path().filename(), "minutes-annotated.pdf") << "left behind: " << entry.path();
}

TEST_F(SaveProtected, AnOwnerPasswordAloneRestrictsWithoutAskingOnOpening) {
    testing::PdfRecipe recipe;
    recipe.pages = {{"0 0 612 792", 0, "Price list"}};
    const fs::path target = m_folder / "prices-annotated.pdf";
    CopyProtection protection{base::Secret(), base::Secret("owner secret")};
    protection.allow_print = false;
    protection.allow_copy = false;
    save(testing::write_pdf("protect-owner-source.pdf", recipe), "", target, std::move(protection));

    BlockingClient reader;
    auto opened = reader.open(target, 30s);
    ASSERT_TRUE(opened && std::holds_alternative<result::Opened>(*opened));
    const auto shown = testing::run_command("qpdf --show-encryption '" + target.string() + "'");
    EXPECT_NE(shown.text.find("R = 6"), std::string::npos) << shown.text;
    EXPECT_NE(shown.text.find("print low resolution: not allowed"), std::string::npos) << shown.text;
    EXPECT_NE(shown.text.find("extract for any purpose: not allowed"), std::string::npos) << shown.text;
}

}  // namespace
}  // namespace pdf_viewer::engine
