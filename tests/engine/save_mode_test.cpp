// Who may read a saved copy: replacing a file keeps its mode and owner, a
// new file gets the mode of any new document (0666 less the umask).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "engine/pdfium_library.h"
#include "platform/store/sha256_hex.h"
#include "tests/engine/pdf_builder.h"
#include "tests/engine/save_support.h"

namespace pdf_viewer::engine {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Fixture giving each test an empty folder and a one-page source PDF; save_to runs the whole
// prepare-then-publish path, so every test sees the target as a finished save leaves it.
class SaveMode : public ::testing::Test {
  protected:
    void SetUp() override {
        if (native_backend() == nullptr) GTEST_SKIP() << "PDFium is not installed";
        (void)persist::sha256_hex(std::string_view("init"));
        // The process id keeps parallel runs apart, and remove_all first clears anything a
        // previous run with the same id left there.
        m_folder = fs::temp_directory_path() / fmt::format("pv-save-mode-{}", ::getpid());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        testing::PdfRecipe recipe;
        recipe.pages = {{"0 0 612 792", 0, "Salaries"}};
        m_source = testing::write_pdf("save-mode.pdf", recipe);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Saves the source with one mark to `target` and publishes it.
    void save_to(const fs::path& target) {
        // An ASSERT failure in this helper returns only from save_to, not from the calling test,
        // which then goes on to check the target.
        BlockingClient worker;
        auto opened = worker.open(m_source, 30s);
        ASSERT_TRUE(opened && std::holds_alternative<result::Opened>(*opened));
        SaveContent review;
        review.annotations.push_back(
            testing::mark("h1", 1, document::HighlightGeom{40, 60, 100, 50}, document::AnnoColor::Green));
        SaveTicket ticket;
        auto prepared = testing::save_and_wait(worker, std::get<result::Opened>(*opened).document(), target,
                                               review, &ticket);
        ASSERT_TRUE(prepared && std::holds_alternative<result::SavePrepared>(*prepared));
        ASSERT_TRUE(worker.client().submit(request::PublishSave{ticket}));
        // SaveFailed also ends the wait, so a failed publish is reported at once instead of after
        // the 30-second timeout.
        auto published = worker.wait_for(
            [](const WorkerResult& r) {
                return std::holds_alternative<result::SavePublished>(r) || std::holds_alternative<result::SaveFailed>(r);
            },
            30s);
        ASSERT_TRUE(published && std::holds_alternative<result::SavePublished>(*published));
    }

    // Uses EXPECT, so a failed stat is reported but still returns the zeroed struct, whose mode
    // then fails the caller's comparison too.
    static struct stat stat_of(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info;
    }

    fs::path m_folder;
    fs::path m_source;
};

TEST_F(SaveMode, ReplacingAFileKeepsItsMode) {
    // The modes cover owner-only, group-readable, other-readable and executable files, and each
    // one gets its own target file.
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0755}}) {
        SCOPED_TRACE(fmt::format("{:o}", mode));
        const fs::path target = m_folder / fmt::format("private-{:o}.pdf", mode);
        std::ofstream(target) << "the old copy";
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        save_to(target);
        // Masking with 07777 keeps the permission and special bits and drops the file-type bits of
        // st_mode.
        EXPECT_EQ(stat_of(target).st_mode & 07777, mode);
        // The old content is a dozen bytes, so a size above 100 shows that the saved PDF took its
        // place.
        EXPECT_GT(fs::file_size(target), 100u) << "the saved copy replaced the old one";
    }
}

TEST_F(SaveMode, ReplacingAFileKeepsItsOwnerWhereAllowed) {
    const fs::path target = m_folder / "shared.pdf";
    std::ofstream(target) << "the old copy";
    // Only a privileged process may give a file to someone else; any
    // process may keep its own group.
    const bool privileged = ::geteuid() == 0;
    // Without root, a chown to the process's own ids is the only change allowed, so the test then
    // checks that those ids survive the save.
    const uid_t owner = privileged ? 4242 : ::geteuid();
    const gid_t group = privileged ? 4343 : ::getegid();
    ASSERT_EQ(::chown(target.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0660), 0);
    save_to(target);
    const struct stat info = stat_of(target);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(info.st_mode & 07777, 0660u);
}

TEST_F(SaveMode, ANewFileGetsTheModeOfNewDocuments) {
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{027}}) {
        SCOPED_TRACE(fmt::format("umask {:o}", mask));
        const fs::path target = m_folder / fmt::format("new-{:o}.pdf", mask);
        // umask returns the old mask, which is put back right after the save so that later
        // iterations and tests start from it.
        const mode_t previous = ::umask(mask);
        save_to(target);
        ::umask(previous);
        // For mask 022 the expected mode is 0666 & ~022 = 0644; 077 gives 0600 and 027 gives 0640.
        EXPECT_EQ(stat_of(target).st_mode & 07777, 0666 & ~mask);
    }
}

}  // namespace
}  // namespace pdf_viewer::engine
