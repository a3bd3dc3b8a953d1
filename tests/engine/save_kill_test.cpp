// A save whose process is killed between Save prepared and Publish save: the
// destination keeps its old bytes, and the private directory left behind is
// removed when a viewer next starts its worker. Real child processes, as
// only a real kill shows it.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "engine/pdfium_library.h"
#include "tests/engine/pdf_builder.h"
#include "tests/engine/save_support.h"

extern char** environ;

namespace pdf_viewer::engine {
namespace {

namespace fs = std::filesystem;

// Starts the probe with `args`, its standard output on a pipe.
struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;
};

Child spawn_probe(std::vector<std::string> args) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    args.insert(args.begin(), PV_SAVE_KILL_PROBE);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Child child;
    if (::posix_spawn(&child.pid, PV_SAVE_KILL_PROBE, &actions, nullptr, argv.data(), environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    child.out = ::fdopen(fds[0], "r");
    return child;
}

int wait_exit(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST(SaveKill, APublishThatNeverCameLeavesTheDestinationAndNoDirectoryAfterTheNextStart) {
    if (native_backend() == nullptr) GTEST_SKIP() << "PDFium is not installed";
    const fs::path root = fs::temp_directory_path() / fmt::format("pv-save-kill-{}", ::getpid());
    fs::remove_all(root);
    fs::create_directories(root / "state");
    const fs::path target = root / "report-annotated.pdf";
    { std::ofstream(target) << "the previous file"; }
    testing::PdfRecipe recipe;
    recipe.pages = {{"0 0 612 792", 0, "Report"}};
    const fs::path pdf = testing::write_pdf("save-kill.pdf", recipe);
    // The children keep their list of pending saves here.
    std::optional<std::string> old_state;
    if (const char* old = std::getenv("XDG_STATE_HOME")) old_state = old;
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);

    Child saver = spawn_probe({"prepare", pdf.string(), target.string()});
    ASSERT_GT(saver.pid, 0);
    char line[64] = {};
    const bool prepared =
        std::fgets(line, sizeof line, saver.out) != nullptr && std::string(line) == "prepared\n";
    ::kill(saver.pid, SIGKILL);
    const int status = wait_exit(saver.pid);
    std::fclose(saver.out);
    ASSERT_TRUE(prepared);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(testing::private_dirs_in(root).size(), 1u) << "the killed save's directory is still there";

    std::ifstream old(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "the previous file");

    Child next = spawn_probe({"start", pdf.string()});
    ASSERT_GT(next.pid, 0);
    const int next_status = wait_exit(next.pid);
    std::fclose(next.out);
    EXPECT_TRUE(WIFEXITED(next_status) && WEXITSTATUS(next_status) == 0);
    EXPECT_TRUE(testing::private_dirs_in(root).empty()) << "removed when the next worker started";
    EXPECT_TRUE(fs::is_empty(root / "state" / "pdf-viewer" / "pending-saves"));

    if (old_state) {
        ::setenv("XDG_STATE_HOME", old_state->c_str(), 1);
    } else {
        ::unsetenv("XDG_STATE_HOME");
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace pdf_viewer::engine
