#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <fstream>
#include <mutex>
#include <thread>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "platform/store/open_room.h"
#include "platform/store/sqlite_backend.h"
#include "tests/store/store_test_support.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Child {
    pid_t pid = -1;
    int stdout_fd = -1;  // read end of the child's stdout, or -1
};

Child spawn_writer(const std::vector<std::string>& args, bool capture_stdout) {
    std::vector<char*> argv;
    std::string program = PV_ROOM_WRITER;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (auto& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipe_fds[2] = {-1, -1};
    if (capture_stdout) {
        if (::pipe(pipe_fds) != 0) return {};
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    }
    Child child;
    if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (capture_stdout) {
        ::close(pipe_fds[1]);
        child.stdout_fd = pipe_fds[0];
    }
    return child;
}

int wait_exit(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

record::RecordDescriptor shared_record() { return store_test::review_record("/docs/shared.pdf"); }

class MultiProcessTest : public ::testing::Test {
protected:
    store_test::TempDir m_dir;
    store_test::ScopedEnv m_url{"KESA_ROOM_URL", "sqlite:" + (m_dir.path() / "room.sqlite").string()};
};

TEST_F(MultiProcessTest, TwoWritersAndALaterReaderConverge) {
    constexpr int kEach = 1000;
    const auto out_a = m_dir.path() / "a.txt";
    const auto out_b = m_dir.path() / "b.txt";
    const std::string total = std::to_string(2 * kEach);
    Child a = spawn_writer({"a", std::to_string(kEach), total, out_a.string(), "0"}, false);
    Child b = spawn_writer({"b", std::to_string(kEach), total, out_b.string(), "0"}, false);
    ASSERT_GT(a.pid, 0);
    ASSERT_GT(b.pid, 0);
    EXPECT_EQ(wait_exit(a.pid), 0);
    EXPECT_EQ(wait_exit(b.pid), 0);

    auto third = persist::open_room("org.example.viewer", "test");
    ASSERT_TRUE(third.records->switch_to(shared_record()));
    auto& document = third.records->document();
    EXPECT_EQ(document.keys(crdt::kRoot).size(), 2u * kEach);
    std::string expected = document.to_json() + "\n";
    for (const auto& head : document.get_heads()) expected += crdt::hex_from_hash(head) + "\n";
    EXPECT_EQ(read_file(out_a), expected);
    EXPECT_EQ(read_file(out_b), expected);
}

TEST_F(MultiProcessTest, AKilledWriterLosesNothingPushedAQuarterSecondBefore) {
    Child writer = spawn_writer({"k", "0", "0", (m_dir.path() / "unused").string(), "500"}, true);
    ASSERT_GT(writer.pid, 0);
    FILE* lines = ::fdopen(writer.stdout_fd, "r");
    ASSERT_NE(lines, nullptr);
    // Each line is the number of a change the writer has pushed; the time we
    // read it is no earlier than the push.
    std::mutex mutex;
    std::vector<Clock::time_point> pushed;
    std::thread reader([&] {
        char line[64];
        while (std::fgets(line, sizeof line, lines)) {
            std::lock_guard lock(mutex);
            if (std::atol(line) != static_cast<long>(pushed.size())) break;
            pushed.push_back(Clock::now());
        }
    });
    auto due_before = [&](Clock::time_point moment) {
        std::lock_guard lock(mutex);
        return static_cast<std::size_t>(std::lower_bound(pushed.begin(), pushed.end(), moment) - pushed.begin());
    };

    // While the writer runs, the room must always hold every change pushed
    // more than 250 ms earlier.
    auto room = persist::SqliteBackend::open(m_dir.path() / "room.sqlite", persist::CreateFile::No);
    const auto id = shared_record().id;
    std::size_t stored = 0;
    persist::RowId last_row = 0;
    std::size_t late_polls = 0;
    const auto started = Clock::now();
    while (Clock::now() - started < std::chrono::milliseconds(1500)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!room) {
            room = persist::SqliteBackend::open(m_dir.path() / "room.sqlite", persist::CreateFile::No);
            continue;
        }
        const std::size_t due = due_before(Clock::now() - std::chrono::milliseconds(250));
        auto tail = (*room)->read_log(id, last_row);
        ASSERT_TRUE(tail) << tail.error().message;
        stored += tail->rows.size();
        last_row = tail->last_row;
        if (stored < due) ++late_polls;
    }
    const auto killed_at = Clock::now();
    ::kill(writer.pid, SIGKILL);
    EXPECT_EQ(wait_exit(writer.pid), 128 + SIGKILL);
    reader.join();
    std::fclose(lines);
    EXPECT_EQ(late_polls, 0u);
    ASSERT_GT(pushed.size(), 50u) << "the writer made too little progress to judge";

    auto after = persist::open_room("org.example.viewer", "test");
    ASSERT_EQ(after.records->degraded_reason(), std::nullopt);
    ASSERT_TRUE(after.records->switch_to(shared_record()));
    const std::size_t must_have = due_before(killed_at - std::chrono::milliseconds(250));
    ASSERT_GT(must_have, 0u);
    for (std::size_t i = 0; i < must_have; ++i) {
        ASSERT_TRUE(after.records->document().get(crdt::kRoot, "k-" + std::to_string(i)))
            << "change " << i << " of " << pushed.size() << " pushed before the kill is missing";
    }
    // The room still takes writes after the crash.
    ASSERT_TRUE(after.records->document().put(crdt::kRoot, "after", true));
    after.records->push();
    EXPECT_TRUE(after.autosave->flush());
}

}  // namespace
