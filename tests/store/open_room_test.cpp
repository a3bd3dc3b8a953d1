/*
 * Exercises persist::open_room end to end against real files: where a room lands (XDG_DATA_HOME,
 * the HOME fallback, or a KESA_ROOM_URL override), which permissions it gives its file and
 * folders, and how it degrades when the file cannot be used. Each test sets the environment
 * through ScopedEnv and works inside a TempDir, so the process environment is restored when the
 * test ends. A degraded room must report a reason of a fixed shape and give "memory" as its
 * location. It must still accept edits, and it must leave the file on disk as it was, which the
 * tests check by comparing digests taken before and after.
 */
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "platform/store/open_room.h"
#include "platform/store/sqlite_backend.h"
#include "tests/store/store_test_support.h"

namespace {

namespace fs = std::filesystem;
using store_test::ScopedEnv;
using store_test::TempDir;

constexpr const char* kAppId = "org.example.viewer";

// Returns the permission bits, including setuid, setgid and sticky. A path that cannot be stat'ed
// gives 0, so a missing file never matches an expected mode such as 0600.
unsigned mode_of(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Checks the whole reason rather than a substring: the fixed prefix and suffix, the given part,
// and that the room fell back to location "memory". An empty reason_part matches any degraded
// reason, since find("") returns 0.
bool is_degraded(const persist::OpenedRoom& room, std::string_view reason_part) {
    auto reason = room.records->degraded_reason();
    return reason && reason->starts_with("Review room unavailable: ") &&
           reason->ends_with("; changes are kept in memory only") &&
           reason->find(reason_part) != std::string::npos && room.location == "memory";
}

// A degraded room still works, in memory.
void expect_usable_in_memory(persist::OpenedRoom& room) {
    // Runs a full edit cycle (switch, put, push, flush, pull) and a blob round trip. Each step
    // must still succeed in memory, so degraded mode loses persistence but keeps working.
    const auto doc = store_test::review_record("/docs/x.pdf");
    ASSERT_TRUE(room.records->switch_to(doc));
    ASSERT_TRUE(room.records->document().put(crdt::kRoot, "k", std::int64_t{1}));
    room.records->push();
    EXPECT_TRUE(room.autosave->flush());
    EXPECT_TRUE(room.records->pull());
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    auto hash = room.blobs->put(bytes);
    ASSERT_TRUE(hash);
    EXPECT_EQ(room.blobs->get(*hash), bytes);
}

TEST(RoomFileName, KeepsEveryWorkspaceInsideTheRoomsFolder) {
    struct Case {
        const char* workspace;
        const char* expected;
    };
    // Names that could leave the folder are escaped: a leading dot becomes %2E, each '/' becomes
    // %2F, a space becomes %20, and '%' itself becomes %25, so "a%2Fb" cannot collide with "a/b".
    // Traced: "../../etc/passwd" escapes only its first dot, because the later dots no longer lead
    // the name, and escapes both slashes, giving one file name inside the rooms folder.
    const Case cases[] = {
        {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000.sqlite"},
        {"team_a.v2", "team_a.v2.sqlite"},
        {"", "00000000-0000-0000-0000-000000000000.sqlite"},
        {"../../etc/passwd", "%2E.%2F..%2Fetc%2Fpasswd.sqlite"},
        {".hidden", "%2Ehidden.sqlite"},
        {"a b/c", "a%20b%2Fc.sqlite"},
        {"a%2Fb", "a%252Fb.sqlite"},
    };
    // Streaming the workspace into the failure message shows which case failed.
    for (const auto& c : cases) EXPECT_EQ(persist::room_file_name(c.workspace), c.expected) << c.workspace;
}

TEST(OpenRoom, CreatesAPrivateRoomUnderTheDataHome) {
    TempDir dir;
    // Unsetting the URL keeps an outer KESA_ROOM_URL from overriding the data-home location under
    // test.
    ScopedEnv url("KESA_ROOM_URL", std::nullopt);
    ScopedEnv xdg("XDG_DATA_HOME", (dir.path() / "data").string());
    const fs::path rooms = dir.path() / "data" / "pdf-viewer" / "rooms";
    const fs::path file = rooms / "ws-1.sqlite";
    {
        auto room = persist::open_room(kAppId, "ws-1");
        ASSERT_EQ(room.records->degraded_reason(), std::nullopt);
        EXPECT_EQ(room.location, "sqlite:" + file.string());
        ASSERT_TRUE(room.records->switch_to(store_test::review_record("/docs/p.pdf")));
        ASSERT_TRUE(room.records->document().put(crdt::kRoot, "k", std::int64_t{1}));
        room.records->push();
        ASSERT_TRUE(room.autosave->flush());
        // The write-ahead log is checked while the room is still open, since SQLite usually
        // removes it when the last connection closes.
        EXPECT_EQ(mode_of(file.string() + "-wal"), 0600u);
    }
    // Checked after the room is released: the folders created on the way are private to the owner,
    // and so is the room file.
    EXPECT_EQ(mode_of(dir.path() / "data" / "pdf-viewer"), 0700u);
    EXPECT_EQ(mode_of(rooms), 0700u);
    EXPECT_EQ(mode_of(file), 0600u);
}

TEST(OpenRoom, TightensAnOpenRoomsFolderAndRefusesSomeoneElses) {
    TempDir dir;
    ScopedEnv url("KESA_ROOM_URL", std::nullopt);
    ScopedEnv xdg("XDG_DATA_HOME", (dir.path() / "data").string());
    const fs::path rooms = dir.path() / "data" / "pdf-viewer" / "rooms";
    fs::create_directories(rooms);
    // Starts from a world-writable folder that already exists; opening must narrow it to 0700
    // rather than fail.
    ASSERT_EQ(::chmod(rooms.c_str(), 0777), 0);
    {
        auto room = persist::open_room(kAppId, "ws");
        EXPECT_EQ(room.records->degraded_reason(), std::nullopt);
        EXPECT_EQ(mode_of(rooms), 0700u);
    }
    // Only root can hand a folder to another user.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
    // Gives the folder to uid 65534 and opens it to everyone; open_room must then refuse it
    // instead of tightening it or writing into it.
    ASSERT_EQ(::chown(rooms.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(rooms.c_str(), 0777), 0);
    // The first open created this file, so an unchanged digest proves the refused open wrote
    // nothing.
    const auto before = store_test::file_digest(rooms / "ws.sqlite");
    auto refused = persist::open_room(kAppId, "ws");
    EXPECT_TRUE(is_degraded(refused, "the rooms folder " + rooms.string() + " belongs to another user"))
        << refused.records->degraded_reason().value_or("");
    EXPECT_EQ(mode_of(rooms), 0777u) << "someone else's folder is left as it is";
    EXPECT_EQ(store_test::file_digest(rooms / "ws.sqlite"), before);
}

TEST(OpenRoom, FallsBackToHomeAndHonoursTheRoomUrl) {
    TempDir dir;
    {
        ScopedEnv url("KESA_ROOM_URL", std::nullopt);
        ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
        ScopedEnv home("HOME", dir.path().string());
        // With XDG_DATA_HOME unset, the path is built under HOME/.local/share. resolve_room_path
        // is called directly, so no file is created.
        auto path = persist::resolve_room_path("ws");
        ASSERT_TRUE(path);
        EXPECT_EQ(*path, dir.path() / ".local/share/pdf-viewer/rooms/ws.sqlite");
    }
    // A sqlite: URL wins over the workspace name, which is why "ignored" never shows in the
    // location. The missing "custom" folder is created along with the file.
    ScopedEnv url("KESA_ROOM_URL", "sqlite:" + (dir.path() / "custom" / "room.db").string());
    auto room = persist::open_room(kAppId, "ignored");
    EXPECT_EQ(room.location, "sqlite:" + (dir.path() / "custom" / "room.db").string());
    EXPECT_TRUE(fs::exists(dir.path() / "custom" / "room.db"));
}

class DegradedRoomTest : public ::testing::Test {
protected:
    fs::path file() const { return m_dir.path() / "room.sqlite"; }
    void create_room() {
        // Makes a valid, empty room file. The returned backend is dropped at once, so the file is
        // closed before the test opens it.
        ASSERT_TRUE(persist::SqliteBackend::open(file(), persist::CreateFile::Yes));
    }
    TempDir m_dir;
    // Declared after m_dir: members initialise in declaration order, so m_dir.path() exists when
    // the URL is built. The variable is also restored before the folder is removed.
    ScopedEnv m_url{"KESA_ROOM_URL", "sqlite:" + (m_dir.path() / "room.sqlite").string()};
};

TEST_F(DegradedRoomTest, ACorruptFileIsReportedAndLeftUntouched) {
    {
        std::ofstream out(file(), std::ios::binary);
        // Writes 4096 bytes from a fixed formula, so the file is no SQLite database and has the
        // same digest on every run.
        for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 131 + 7) & 0xff));
    }
    const std::string digest = store_test::file_digest(file());
    auto room = persist::open_room(kAppId, "ws");
    EXPECT_TRUE(is_degraded(room, "not a database")) << room.records->degraded_reason().value_or("");
    expect_usable_in_memory(room);
    EXPECT_EQ(store_test::file_digest(file()), digest);
    // No -wal or -shm beside the file shows it was never opened for writing.
    EXPECT_FALSE(fs::exists(file().string() + "-wal"));
    EXPECT_FALSE(fs::exists(file().string() + "-shm"));
}

TEST_F(DegradedRoomTest, ARoomFromANewerVersionIsNotTouched) {
    create_room();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    // Raises the schema number in meta above any this code knows, so opening must refuse the room
    // rather than migrate or overwrite it.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE meta SET value = '99' WHERE key = 'schema'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    auto room = persist::open_room(kAppId, "ws");
    EXPECT_TRUE(is_degraded(room, "newer version")) << room.records->degraded_reason().value_or("");
}

TEST_F(DegradedRoomTest, ARoomLockedByAnotherProgramIsReported) {
    create_room();
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &holder), SQLITE_OK);
    // Exclusive locking mode plus a write inside an open exclusive transaction keeps the lock held
    // until the rollback below, so open_room meets a locked file.
    ASSERT_EQ(sqlite3_exec(holder,
                           "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
                           "INSERT INTO meta (key, value) VALUES ('holder', 'x');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    auto room = persist::open_room(kAppId, "ws");
    // Released only after open_room has returned, so the lock is met at open time, and the
    // in-memory check then runs with the file free.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_TRUE(is_degraded(room, "locked")) << room.records->degraded_reason().value_or("");
    expect_usable_in_memory(room);
}

TEST_F(DegradedRoomTest, UnsupportedRoomUrlsAreReported) {
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://db.example/rooms?nosuchoption=1", "invalid URI query parameter"},
        {"mysql://db", "must be sqlite:PATH or postgresql://"},
        {"sqlite:", "must be sqlite:PATH"},
    };
    for (const auto& [url, reason] : cases) {
        // Each case sets its own URL over the fixture's, and the fixture's URL comes back when the
        // iteration ends.
        ScopedEnv env("KESA_ROOM_URL", url);
        auto room = persist::open_room(kAppId, "ws");
        EXPECT_TRUE(is_degraded(room, reason)) << url << ": " << room.records->degraded_reason().value_or("");
    }
}

// Runs `check` with write access to `dir` taken away: as an unprivileged
// user in a child process when we are root (root ignores permissions),
// otherwise by clearing the folder's write bit. `file`, when given, stays
// writable for that user. Returns the check's result.
bool with_read_only_dir(const fs::path& dir, const fs::path& file, const std::function<bool()>& check) {
    if (::geteuid() != 0) {
        // The owner keeps read and search but loses write; rwx is given back once the check
        // returns.
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        const bool ok = check();
        fs::permissions(dir, fs::perms::owner_all);
        return ok;
    }
    constexpr uid_t kNobody = 65534;
    // As root, the folder stays root's, but group and others may enter and list it. The
    // unprivileged child can therefore reach the file without being able to write to the folder.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    // Giving the file to the unprivileged user keeps it writable for that user, as the function
    // promises.
    if (!file.empty() && ::chown(file.c_str(), kNobody, kNobody) != 0) return false;
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is dropped before the user, because setgid is no longer permitted once the uid
        // is unprivileged. Exit code 3 marks a failed drop and counts as a failed check.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only a normal exit with status 0 counts. The child's gtest assertions would not reach the
    // parent, which is why checks return a bool and print to stderr.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(DegradedRoomTest, ARoomInAReadOnlyFolderIsReportedAndLeftUntouched) {
    create_room();
    const std::string digest = store_test::file_digest(file());
    // The reason part is left empty because this test only requires the room to be degraded,
    // whatever the cause.
    const bool degraded = with_read_only_dir(m_dir.path(), file(), [&] {
        auto room = persist::open_room(kAppId, "ws");
        if (!is_degraded(room, "")) {
            fmt::print(stderr, "not degraded: {}\n", room.location);
            return false;
        }
        fmt::print(stderr, "reason: {}\n", *room.records->degraded_reason());
        return true;
    });
    EXPECT_TRUE(degraded);
    // Checked in the parent, after the folder is writable again.
    EXPECT_EQ(store_test::file_digest(file()), digest);
}

TEST_F(DegradedRoomTest, AMissingRoomInAReadOnlyFolderIsReported) {
    const fs::path sub = m_dir.path() / "ro";
    fs::create_directory(sub);
    // Lets others search m_dir so that, when run as root, the unprivileged child can reach the sub
    // folder.
    fs::permissions(m_dir.path(), fs::perms::others_exec, fs::perm_options::add);
    ScopedEnv url("KESA_ROOM_URL", "sqlite:" + (sub / "room.sqlite").string());
    // No file is handed over, because the room does not exist yet and must fail to be created.
    const bool degraded = with_read_only_dir(sub, {}, [&] {
        auto room = persist::open_room(kAppId, "ws");
        return is_degraded(room, "cannot create");
    });
    EXPECT_TRUE(degraded);
    // A refused open must not leave a half-made file behind.
    EXPECT_FALSE(fs::exists(sub / "room.sqlite"));
}

}  // namespace
