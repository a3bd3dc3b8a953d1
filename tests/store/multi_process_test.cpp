/*
 * Runs the room writer program as separate processes against one SQLite room named by
 * KESA_ROOM_URL. Two writers must end on the same document that a later reader opens. A writer
 * killed mid-stream must lose no change the room was seen to hold. That test reads the writer's
 * pushed change numbers from a pipe on one thread, while polling the log directly and collecting
 * the hashes of the stored rows.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "platform/crdt/change_codec.h"
#include "platform/store/open_room.h"
#include "platform/store/sqlite_backend.h"
#include "tests/store/store_test_support.h"
#include "tests/wait_until.h"

// posix_spawn is handed the parent's environment, so the children inherit KESA_ROOM_URL from the
// fixture.
extern char** environ;

namespace {

struct Child {
    pid_t pid = -1;
    int stdout_fd = -1;  // read end of the child's stdout, or -1
};

Child spawn_writer(const std::vector<std::string>& args, bool capture_stdout) {
    std::vector<char*> argv;
    std::string program = PV_ROOM_WRITER;
    argv.push_back(program.data());
    // posix_spawn takes a non-const argv, so the strings are copied and outlive the call.
    std::vector<std::string> copies = args;
    for (auto& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipe_fds[2] = {-1, -1};
    if (capture_stdout) {
        // A failed pipe gives a Child with pid -1, which callers check.
        if (::pipe(pipe_fds) != 0) return {};
        // In the child, stdout becomes the pipe's write end, and both original pipe descriptors
        // are closed.
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    }
    Child child;
    if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (capture_stdout) {
        ::close(pipe_fds[1]);
        // The parent closed its write end just above, so reads see end of file once the child
        // exits.
        child.stdout_fd = pipe_fds[0];
    }
    return child;
}

int wait_exit(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    // A normal exit gives its status, a death by signal gives 128 plus the signal, and a failed
    // waitpid gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every process must open the same record descriptor to share one document.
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
    // Each writer's output must equal this reader's JSON followed by its heads in hex, one per
    // line, so both writers ended on the state the room holds.
    std::string expected = document.to_json() + "\n";
    for (const auto& head : document.get_heads()) expected += crdt::hex_from_hash(head) + "\n";
    EXPECT_EQ(read_file(out_a), expected);
    EXPECT_EQ(read_file(out_b), expected);
}

// How soon a push reaches the room is a figure for the benchmarks; here the
// promise is that the writer keeps persisting what it pushes, and that a
// kill loses nothing the room already held.
TEST_F(MultiProcessTest, AKilledWriterLosesNothingTheRoomHeld) {
    Child writer = spawn_writer({"k", "0", "0", (m_dir.path() / "unused").string(), "500"}, true);
    ASSERT_GT(writer.pid, 0);
    FILE* lines = ::fdopen(writer.stdout_fd, "r");
    ASSERT_NE(lines, nullptr);
    // Each line is the number of a change the writer has pushed.
    std::mutex mutex;
    std::size_t pushed = 0;
    std::thread reader([&] {
        char line[64];
        while (std::fgets(line, sizeof line, lines)) {
            std::lock_guard lock(mutex);
            // Counting stops at the first line that is not the next number in sequence.
            if (std::atol(line) != static_cast<long>(pushed)) break;
            ++pushed;
        }
    });
    auto pushed_so_far = [&] {
        std::lock_guard lock(mutex);
        return pushed;
    };

    // The room file may not exist yet, so read_stored retries the open each time.
    auto room = persist::SqliteBackend::open(m_dir.path() / "room.sqlite", persist::CreateFile::No);
    const auto id = shared_record().id;
    std::size_t stored = 0;
    std::set<crdt::ChangeHash> held;  // every change the room was seen to hold
    persist::RowId last_row = 0;
    auto read_stored = [&] {
        if (!room) room = persist::SqliteBackend::open(m_dir.path() / "room.sqlite", persist::CreateFile::No);
        if (!room) return stored;
        // Reading from last_row returns only the rows added since the previous call, so stored and
        // held grow step by step.
        auto tail = (*room)->read_log(id, last_row);
        EXPECT_TRUE(tail) << tail.error().message;
        if (!tail) return stored;
        stored += tail->rows.size();
        for (const persist::ChangeRow& row : tail->rows) held.insert(crdt::hash_bytes(row.bytes));
        last_row = tail->last_row;
        return stored;
    };
    // The room catches up with every push the writer reported, twice over,
    // while the writer keeps writing.
    for (int round = 0; round < 2; ++round) {
        // Round 0 waits for 50 reported pushes and round 1 for 100; each time the room must then
        // store at least that many rows.
        ASSERT_TRUE(pdf_viewer::testing::wait_until([&] { return pushed_so_far() >= 50u * (round + 1); }))
            << "the writer made too little progress";
        const std::size_t due = pushed_so_far();
        EXPECT_TRUE(pdf_viewer::testing::wait_until([&] { return read_stored() >= due; }))
            << "the room holds " << stored << " of the " << due << " changes pushed";
    }
    // One more read right before the kill, so held covers everything the room has shown.
    read_stored();
    ::kill(writer.pid, SIGKILL);
    EXPECT_EQ(wait_exit(writer.pid), 128 + SIGKILL);
    // The killed writer's end of the pipe closes, so fgets reaches end of file and the thread can
    // be joined.
    reader.join();
    std::fclose(lines);

    auto after = persist::open_room("org.example.viewer", "test");
    ASSERT_EQ(after.records->degraded_reason(), std::nullopt);
    ASSERT_TRUE(after.records->switch_to(shared_record()));
    ASSERT_GE(held.size(), 100u);
    std::set<crdt::ChangeHash> kept;
    for (const crdt::Change& change : after.records->document().history()) kept.insert(change.hash);
    std::size_t lost = 0;
    for (const crdt::ChangeHash& hash : held) lost += kept.count(hash) == 0;
    EXPECT_EQ(lost, 0u) << "of the " << held.size() << " changes the room held before the kill";
    // The room still takes writes after the crash.
    ASSERT_TRUE(after.records->document().put(crdt::kRoot, "after", true));
    after.records->push();
    EXPECT_TRUE(after.autosave->flush());
}

}  // namespace
