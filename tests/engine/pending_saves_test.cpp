// The list of private save directories that outlive their process.

#include "engine/pending_saves.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace pdf_viewer::engine {
namespace {

namespace fs = std::filesystem;

// Points XDG_STATE_HOME at a fresh folder for the test's length.
class PendingSaves : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* old = std::getenv("XDG_STATE_HOME")) m_old = old;
        m_root = fs::temp_directory_path() / fmt::format("pv-pending-{}", ::getpid());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "state");
        ::setenv("XDG_STATE_HOME", (m_root / "state").c_str(), 1);
    }
    void TearDown() override {
        if (m_old) {
            ::setenv("XDG_STATE_HOME", m_old->c_str(), 1);
        } else {
            ::unsetenv("XDG_STATE_HOME");
        }
        fs::remove_all(m_root);
    }
    fs::path make_dir(const std::string& name) {
        fs::create_directories(m_root / name);
        return m_root / name;
    }
    // An entry as a process with this id and start time would have made it.
    void write_entry(const std::string& name, const fs::path& dir) {
        std::ofstream(*pending_saves_folder() / name) << dir.string() << '\n';
    }

    fs::path m_root;
    std::optional<std::string> m_old;
};

TEST_F(PendingSaves, OnlyDirectoriesOfGoneProcessesAreRemoved) {
    ASSERT_EQ(pending_saves_folder(), m_root / "state" / "pdf-viewer" / "pending-saves");
    const fs::path live = make_dir(".kesa-pdf-1-aaaaaa");
    const fs::path live_entry = record_pending_save(live);
    ASSERT_FALSE(live_entry.empty());

    // This process's id with another start time: a process that had the id
    // before, and is gone.
    const fs::path dead = make_dir(".kesa-pdf-2-bbbbbb");
    write_entry(fmt::format("{}-1-7", ::getpid()), dead);
    // Never anything that is not a private save directory.
    const fs::path stranger = make_dir("photos");
    write_entry(fmt::format("{}-1-8", ::getpid()), stranger);
    write_entry("garbage", m_root / ".kesa-pdf-3-cccccc");

    remove_abandoned_saves();
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(live_entry));
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(stranger));
    EXPECT_EQ(std::distance(fs::directory_iterator(*pending_saves_folder()), fs::directory_iterator()), 1)
        << "only the live entry is left";

    forget_pending_save(live_entry);
    EXPECT_FALSE(fs::exists(live_entry));
}

TEST_F(PendingSaves, TheListFollowsXdgStateHomeElseHome) {
    ::setenv("XDG_STATE_HOME", "relative/state", 1);
    const char* home = std::getenv("HOME");
    if (home == nullptr) GTEST_SKIP() << "HOME is not set";
    EXPECT_EQ(pending_saves_folder(), fs::path(home) / ".local" / "state" / "pdf-viewer" / "pending-saves")
        << "a relative XDG_STATE_HOME is ignored";
}

}  // namespace
}  // namespace pdf_viewer::engine
