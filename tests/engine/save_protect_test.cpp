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

// Fixture giving each test an empty folder. save() opens the source, saves it with protection
// derived from what the open reported and publishes the copy, so each test then inspects the
// published file.
class SaveProtected : public ::testing::Test {
  protected:
    void SetUp() override {
        if (native_backend() == nullptr) GTEST_SKIP() << "PDFium is not installed";
        // An ASSERT rather than a skip, so a machine without qpdf fails these tests instead of
        // reporting them as skipped.
        ASSERT_TRUE(testing::have_tool("qpdf")) << "qpdf (scripts/setup --tests) is missing";
        (void)persist::sha256_hex(std::string_view("init"));
        m_folder = fs::temp_directory_path() / fmt::format("pv-save-protect-{}", ::getpid());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Opens `source` with `password`, saves it with one mark to `target`
    // (protected as `protection` says, if at all) and publishes it.
    // The copy's protection is made from what the open reported, as the
    // window does, with `password` asked again.
    void save(const fs::path& source, const std::string& password, const fs::path& target,
              std::optional<SourceProtection>* reported = nullptr) {
        BlockingClient worker;
        // An empty password sends none at all, which is how the plain source and the owner-only
        // source are opened.
        auto opened = worker.open(source, 30s, password.empty() ? std::nullopt : std::optional(base::Secret(password)));
        ASSERT_TRUE(opened && std::holds_alternative<result::Opened>(*opened));
        const auto& source_protection = std::get<result::Opened>(*opened).open.protection;
        // The report is handed out before the save runs, so callers still get it even if the save
        // or the publish fails afterwards.
        if (reported != nullptr) *reported = source_protection;
        std::optional<CopyProtection> protection;
        // Protection is requested only when the open reported some; for a plain source it stays
        // empty and the copy is written unencrypted, as the last test checks.
        if (source_protection) protection = copy_protection_for(*source_protection, base::Secret(password));
        SaveContent review;
        review.annotations.push_back(
            testing::mark("h1", 1, document::HighlightGeom{40, 60, 100, 50}, document::AnnoColor::Green));
        // The ticket is built here instead of through save_and_wait, which offers no way to send a
        // CopyProtection with the Save.
        auto id = next_request_id();
        ASSERT_TRUE(id);
        const SaveTicket ticket{*id, std::get<result::Opened>(*opened).document(), target,
                                std::make_shared<const SaveContent>(review)};
        ASSERT_TRUE(worker.client().submit(request::Save{ticket, std::move(protection)}));
        // Unlike save_and_wait, this predicate does not compare save ids; this worker has no other
        // save submitted.
        auto prepared = worker.wait_for(
            [](const WorkerResult& r) {
                return std::holds_alternative<result::SavePrepared>(r) || std::holds_alternative<result::SaveFailed>(r);
            },
            30s);
        ASSERT_TRUE(prepared);
        // FAIL returns from save() only, so the calling test's later checks on the target report
        // the failure as well.
        if (const auto* failed = std::get_if<result::SaveFailed>(&*prepared)) FAIL() << failed->message;
        // The prepared ticket is published unchanged; the copy reaches the target only after the
        // publish.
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
    std::optional<SourceProtection> reported;
    save(*source, "sesame", target, &reported);
    ASSERT_TRUE(reported) << "the open reports the source's protection";
    EXPECT_TRUE(reported->needs_password);
    EXPECT_TRUE(reported->allow_print && reported->allow_copy && reported->allow_modify);

    BlockingClient reader;
    // A fresh client opens the published copy: without a password it must fail with NeedsPassword,
    // and with a different password it must still fail, so only "sesame" opens it.
    auto without = reader.open(target, 30s);
    ASSERT_TRUE(without && std::holds_alternative<result::OpenFailed>(*without)) << "the copy opened without a password";
    EXPECT_EQ(std::get<result::OpenFailed>(*without).kind, OpenErrorKind::NeedsPassword);
    auto wrong = reader.open(target, 30s, base::Secret("open sesame"));
    ASSERT_TRUE(wrong && std::holds_alternative<result::OpenFailed>(*wrong));
    auto with = reader.open(target, 30s, base::Secret("sesame"));
    ASSERT_TRUE(with && std::holds_alternative<result::Opened>(*with));
    EXPECT_EQ(std::get<result::Opened>(*with).open.page_list.size(), 2u);

    // qpdf needs the password to print the encryption report, and the test looks for the strings
    // that report gives for the AES-256 scheme.
    const auto shown = testing::run_command("qpdf --password=sesame --show-encryption '" + target.string() + "'");
    EXPECT_NE(shown.text.find("R = 6"), std::string::npos) << shown.text;
    EXPECT_NE(shown.text.find("AESv3"), std::string::npos) << shown.text;
    // Decrypting with qpdf and piping the result into pdftotext shows that the second page's text
    // survived the encrypted save.
    const auto text = testing::run_command("qpdf --password=sesame --decrypt '" + target.string() + "' - | pdftotext - -");
    EXPECT_NE(text.text.find("Salaries"), std::string::npos) << text.text;

    // Nothing unprotected is left beside the copy.
    for (const auto& entry : fs::directory_iterator(m_folder))
        EXPECT_EQ(entry.path().filename(), "minutes-annotated.pdf") << "left behind: " << entry.path();
}

// A source with only an owner password opens without asking but restricts
// what its reader may do: the copy keeps the restrictions, under an owner
// password nobody holds.
TEST_F(SaveProtected, RestrictionsWithoutAnOpeningPasswordCarryOver) {
    testing::PdfRecipe recipe;
    recipe.pages = {{"0 0 612 792", 0, "Price list"}};
    const fs::path plain = testing::write_pdf("protect-owner-plain.pdf", recipe);
    const fs::path source = m_folder / "prices.pdf";
    // qpdf encrypts with an empty user password and 'owner secret' as owner password, a 256-bit
    // key, and printing and extraction forbidden; modifying stays allowed, which the report below
    // shows.
    const auto made = testing::run_command("qpdf --encrypt '' 'owner secret' 256 --print=none --extract=n -- '" +
                                           plain.string() + "' '" + source.string() + "'");
    ASSERT_EQ(made.status, 0) << made.text;
    const fs::path target = m_folder / "prices-annotated.pdf";
    std::optional<SourceProtection> reported;
    // An empty password opens the source, since it has no user password.
    save(source, "", target, &reported);
    ASSERT_TRUE(reported);
    EXPECT_FALSE(reported->needs_password);
    EXPECT_FALSE(reported->allow_print);
    EXPECT_FALSE(reported->allow_copy);
    EXPECT_TRUE(reported->allow_modify);

    // The copy must open without a password yet still report the print and copy restrictions it
    // took over.
    BlockingClient reader;
    auto opened = reader.open(target, 30s);
    ASSERT_TRUE(opened && std::holds_alternative<result::Opened>(*opened));
    const auto& again = std::get<result::Opened>(*opened).open.protection;
    ASSERT_TRUE(again) << "the copy is protected";
    EXPECT_FALSE(again->allow_print);
    EXPECT_FALSE(again->allow_copy);
    const auto shown = testing::run_command("qpdf --show-encryption '" + target.string() + "'");
    EXPECT_NE(shown.text.find("R = 6"), std::string::npos) << shown.text;
    // The same owner password is tried on both files: the source accepts it as its owner password
    // and the copy rejects it, so the copy's owner password differs.
    const auto source_owner =
        testing::run_command("qpdf --password='owner secret' --show-encryption '" + source.string() + "'");
    ASSERT_NE(source_owner.text.find("Supplied password is owner password"), std::string::npos) << source_owner.text;
    const auto copy_owner =
        testing::run_command("qpdf --password='owner secret' --show-encryption '" + target.string() + "'");
    EXPECT_NE(copy_owner.text.find("Incorrect password supplied"), std::string::npos)
        << "the copy's owner password is one nobody holds: " << copy_owner.text;
}

TEST_F(SaveProtected, APlainSourceReportsNoProtectionAndSavesPlain) {
    testing::PdfRecipe recipe;
    recipe.pages = {{"0 0 612 792", 0, "Open letter"}};
    const fs::path target = m_folder / "letter-annotated.pdf";
    // Preset to a value so that EXPECT_FALSE below proves save() overwrote it with the open's
    // empty report.
    std::optional<SourceProtection> reported = SourceProtection{};
    save(testing::write_pdf("protect-plain.pdf", recipe), "", target, &reported);
    EXPECT_FALSE(reported);
    const auto shown = testing::run_command("qpdf --show-encryption '" + target.string() + "'");
    // qpdf prints this message for a file with no encryption.
    EXPECT_NE(shown.text.find("File is not encrypted"), std::string::npos) << shown.text;
}

}  // namespace
}  // namespace pdf_viewer::engine
