// Password-protected files: PDFium's refusal reaches the user as a request
// for the password, the right one opens the file (old and new encryption,
// ASCII and not), a wrong one is refused, and scripts pass it on stdin.

#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/blocking_client.h"
#include "engine/open_document.h"
#include "engine/pdfium_library.h"
#include "engine/worker_queues.h"
#include "tests/engine/corpus_dir.h"
#include "tests/engine/encrypted_pdf.h"
#include "tests/engine/pdf_builder.h"

namespace pdf_viewer::engine {
namespace {

using namespace std::chrono_literals;

// Holds a file name to write, the cipher, and the user password as UTF-8 bytes, the form the user
// types.
struct Locked {
    const char* name;
    testing::Cipher cipher;
    std::string password;
};

// Old files take Latin-1 passwords, new ones UTF-8: both must open with
// what the user types, which is UTF-8.
const std::vector<Locked> kLocked{
    {"rc4.pdf", testing::Cipher::Rc4_40, "user-secret"},
    {"aes128.pdf", testing::Cipher::Aes_128, "user-secret"},
    {"aes256.pdf", testing::Cipher::Aes_256, "user-secret"},
    {"rc4-latin1.pdf", testing::Cipher::Rc4_40, "h\xC3\xB4tel"},
    {"aes128-latin1.pdf", testing::Cipher::Aes_128, "caf\xC3\xA9-cr\xC3\xA8me"},
    {"aes256-cyrillic.pdf", testing::Cipher::Aes_256, "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C"},
};

// Builds three letter-size pages. Every call rewrites the same sealed-plain.pdf, which each test
// then encrypts into its own file.
std::filesystem::path three_pages() {
    testing::PdfRecipe recipe;
    recipe.pages.assign(3, testing::BuilderPage{"0 0 612 792", 0, "Sealed"});
    return testing::write_pdf("sealed-plain.pdf", recipe);
}

class Passwords : public ::testing::Test {
protected:
    void SetUp() override {
        if (native_backend() == nullptr) GTEST_SKIP() << "PDFium is not installed";
    }
};

TEST_F(Passwords, TheRightPasswordOpensAndOthersAreRefused) {
    const auto plain = three_pages();
    // Each file is opened three times. With no password the error is NeedsPassword. A wrong
    // password keeps that kind but changes the message to "wrong password". The right password
    // opens natively, with a raster.
    for (const Locked& locked : kLocked) {
        SCOPED_TRACE(locked.name);
        auto file = testing::encrypt_pdf(plain, locked.name, locked.cipher, locked.password);
        ASSERT_TRUE(file) << file.error().message;

        auto asked = open_document(*file);
        ASSERT_FALSE(asked);
        EXPECT_EQ(asked.error().kind, OpenErrorKind::NeedsPassword);
        EXPECT_EQ(asked.error().message, "the PDF needs a password");

        // "tiger" matches none of the passwords in kLocked.
        const base::Secret wrong{"tiger"};
        auto refused = open_document(*file, &wrong);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind, OpenErrorKind::NeedsPassword);
        EXPECT_EQ(refused.error().message, "wrong password");

        const base::Secret right{locked.password};
        auto opened = open_document(*file, &right);
        ASSERT_TRUE(opened) << opened.error().message;
        EXPECT_EQ(opened->result.backend, Backend::Native);
        EXPECT_EQ(opened->result.page_list.size(), 3u);
        EXPECT_NE(opened->raster, nullptr);
    }
}

TEST_F(Passwords, AFileWithOnlyAnOwnerPasswordOpensWithoutAsking) {
    // An empty user password leaves only the owner password set, and the file opens with no
    // password at all.
    auto file = testing::encrypt_pdf(three_pages(), "owner-only.pdf", testing::Cipher::Aes_256, "");
    ASSERT_TRUE(file) << file.error().message;
    auto opened = open_document(*file);
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_EQ(opened->result.page_list.size(), 3u);
}

// The worker takes the password with the request, and a superseded request
// goes back to the UI without it.
TEST_F(Passwords, TheWorkerOpensWithThePasswordAndDropsItFromSupersededRequests) {
    auto file = testing::encrypt_pdf(three_pages(), "worker-locked.pdf", testing::Cipher::Aes_128, "user-secret");
    ASSERT_TRUE(file) << file.error().message;
    BlockingClient worker;
    // BlockingClient sends an open request carrying the password and waits up to 20 seconds for
    // the answer.
    auto answer = worker.open(*file, 20s, base::Secret{"user-secret"});
    ASSERT_TRUE(answer && std::holds_alternative<result::Opened>(*answer));
    EXPECT_EQ(std::get<result::Opened>(*answer).open.page_list.size(), 3u);

    WorkerQueues queues;
    const ClientId client{7};
    // Both requests come from the same client before any drain, so the second supersedes the
    // first. drain returns one result here: the first request, sent back with its password
    // cleared.
    ASSERT_TRUE(queues.submit(client, request::Open{*file, RequestId{1}, base::Secret{"user-secret"}}));
    ASSERT_TRUE(queues.submit(client, request::Open{*file, RequestId{2}, base::Secret{"other"}}));
    auto results = queues.drain(client);
    ASSERT_EQ(results.size(), 1u);
    const auto& superseded = std::get<result::SupersededOpen>(results.front());
    EXPECT_EQ(superseded.open.request_id, RequestId{1});
    EXPECT_FALSE(superseded.open.password.has_value());
}

// status stays -1 when popen fails, which the checks against 0 treat as a failure.
struct Output {
    int status = -1;
    std::string text;
};

// Runs a shell command and gathers its standard output until fread returns 0; callers add 2>&1 so
// error messages land in text too. pclose returns the wait status, so 0 means the command exited
// with 0.
Output run(const std::string& command) {
    Output output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.text.append(buffer, got);
    output.status = ::pclose(pipe);
    return output;
}

TEST_F(Passwords, TheInfoToolReadsThePasswordFromStandardInput) {
    auto file = testing::encrypt_pdf(three_pages(), "info-locked.pdf", testing::Cipher::Aes_256, "h\xC3\xB4tel");
    ASSERT_TRUE(file) << file.error().message;
    const std::string tool = std::string(PV_INFO_TOOL) + " '" + file->string() + "' --password-stdin 2>&1";

    // The octal escapes \303\264 are the same two bytes as \xC3\xB4 in the password. The password
    // has no newline, so the tool must strip the one printf adds.
    auto opened = run("printf 'h\\303\\264tel\\n' | " + tool);
    ASSERT_EQ(opened.status, 0) << opened.text;
    EXPECT_EQ(nlohmann::json::parse(opened.text)["page_count"], 3);

    // Plain "hotel" differs from the password in its second character, so the tool must refuse it
    // with a nonzero status.
    auto wrong = run("printf 'hotel\\n' | " + tool);
    EXPECT_NE(wrong.status, 0);
    EXPECT_EQ(wrong.text, "wrong password\n");
}

// The real-world files the corpus lists with a password open with it.
TEST_F(Passwords, EncryptedCorpusFilesOpenWithTheirListedPasswords) {
    const auto corpus = testing::corpus_dir();
    if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << testing::corpus_missing_message(corpus);
    // MANIFEST.tsv is tab-separated with a header row. Columns are found by header name, so their
    // order in the file does not matter.
    std::ifstream manifest(corpus / "MANIFEST.tsv");
    std::string line;
    std::getline(manifest, line);
    std::vector<std::string> header;
    // The stringstream keeps its own copy of the row, so reading each cell back into line does not
    // disturb the split.
    for (std::stringstream cells(line); std::getline(cells, line, '\t');) header.push_back(line);
    auto column = [&](const char* name) { return std::find(header.begin(), header.end(), name) - header.begin(); };
    int tried = 0;
    BlockingClient worker;
    while (std::getline(manifest, line)) {
        std::vector<std::string> cells;
        for (std::stringstream fields(line); std::getline(fields, line, '\t');) cells.push_back(line);
        // Rows with fewer cells than the header are padded with empty strings, so a missing
        // password cell reads as empty and the row is skipped.
        cells.resize(header.size());
        const std::string& password = cells[column("password")];
        if (cells[column("encrypted")] != "y" || password.empty()) continue;
        SCOPED_TRACE(cells[column("file")]);
        ++tried;
        const auto path = corpus / cells[column("file")];
        auto opened = worker.open(path, 20s, base::Secret{password});
        ASSERT_TRUE(opened && std::holds_alternative<result::Opened>(*opened));
        // The manifest holds page counts as text, so the count is compared as a decimal string.
        EXPECT_EQ(std::to_string(std::get<result::Opened>(*opened).open.page_list.size()), cells[column("pages")]);
        auto refused = worker.open(path, 20s, base::Secret{"tiger"});
        ASSERT_TRUE(refused && std::holds_alternative<result::OpenFailed>(*refused));
        EXPECT_EQ(std::get<result::OpenFailed>(*refused).kind, OpenErrorKind::NeedsPassword);
    }
    // Without this check, a corpus with no usable rows would pass while testing nothing.
    EXPECT_GT(tried, 0) << "the corpus lists no encrypted file with a password";
}

}  // namespace
}  // namespace pdf_viewer::engine
