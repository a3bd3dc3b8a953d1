/*
 * Drives the room command-line tool as a child process against an SQLite room that the fixture
 * fills, and checks its listing, dump, heads, compaction, apply, exit codes and folder
 * permissions. Each run goes through popen with a shell command line, so the caller does any
 * quoting and may add redirections. run_tool merges standard error into the captured text, while
 * run_tool_split writes it to a scratch file and reads it back. The fixture writes twenty pushed
 * changes to one document and keeps that document's JSON dump. Several tests compare the tool's
 * output against that dump to prove that a command left the document unchanged.
 */
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <set>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "document/action_codec.h"
#include "document/review_dump.h"
#include "platform/store/open_room.h"
#include "tests/store/store_test_support.h"

namespace {

// Result of one run; exit_code stays -1 when popen fails or the child does not exit normally, for
// example when a signal ends it.
struct ToolRun {
    int exit_code = -1;
    std::string output;  // stdout and stderr together
};

// Runs the tool; `args` may end in redirections. Reads its standard output.
ToolRun run_tool_stdout(const std::string& args) {
    ToolRun run;
    // The whole line is handed to the shell, so quoting inside args is the caller's job.
    const std::string command = std::string(PV_ROOM_TOOL) + " " + args;
    FILE* pipe = ::popen(command.c_str(), "r");
    // When the pipe cannot be opened, the result keeps exit_code -1 and empty output, so every
    // exit-code check on it fails.
    if (!pipe) return run;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    // pclose waits for the child and returns its wait status; WIFEXITED and WEXITSTATUS turn that
    // into the plain exit code, and a death by signal maps to -1.
    const int status = ::pclose(pipe);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The 2>&1 after args sends standard error into the same pipe, so failure messages show up in
// output next to normal text.
ToolRun run_tool(const std::string& args) { return run_tool_stdout(args + " 2>&1"); }

// Runs the tool with its standard output and standard error apart.
struct SplitRun {
    int exit_code = -1;
    std::string out, err;
};

// Standard error is redirected into stderr.txt under scratch and read back after the run. The path
// is single-quoted so that spaces survive the shell, and each call overwrites the file left by the
// previous one.
SplitRun run_tool_split(const std::string& args, const std::filesystem::path& scratch) {
    const std::filesystem::path err = scratch / "stderr.txt";
    ToolRun run = run_tool_stdout(args + " 2>'" + err.string() + "'");
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    return SplitRun{run.exit_code, run.output, text.str()};
}

// Gives each test a fresh SQLite room inside its own temp directory.
class RoomToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Setting KESA_ROOM_URL to the temp file makes open_room create the room there; the tests
        // themselves reach the room through --room.
        store_test::ScopedEnv url("KESA_ROOM_URL", "sqlite:" + m_room.string());
        auto room = persist::open_room("org.example.viewer", "ws");
        ASSERT_TRUE(room.records->switch_to(store_test::review_record("/docs/a.pdf")));
        // Twenty puts of one key, each pushed on its own, give the document twenty changes. The
        // records listing shows that count and compact reports it as folded.
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(room.records->document().put(crdt::kRoot, "n", std::int64_t{i}));
            room.records->push();
        }
        // The expected dump; the tool prints this same text followed by a newline.
        m_json = pdf_viewer::document::dump_review_json(room.records->document()).dump();
    }
    // Single quotes keep a temp path that contains spaces as one shell word.
    std::string room_arg() const { return "--room '" + m_room.string() + "'"; }

    store_test::TempDir m_dir;
    // Declared after m_dir, so the temp directory is already built when this path is derived from
    // it.
    std::filesystem::path m_room = m_dir.path() / "room.sqlite";
    std::string m_json;
};

TEST_F(RoomToolTest, ListsDumpsAndCompactsWithoutChangingTheReview) {
    const auto id = store_test::review_record("/docs/a.pdf").id.value;
    auto records = run_tool(room_arg() + " records");
    ASSERT_EQ(records.exit_code, 0) << records.output;
    // The listing line is matched verbatim, spacing included: record id, kind, file key, then the
    // change count 20 from SetUp.
    EXPECT_NE(records.output.find(id + "  annotation-set  file:/docs/a.pdf       20"), std::string::npos)
        << records.output;

    // The path is given with a ./ segment, yet the dump must equal the fixture's, so the tool
    // resolves it to the same record as /docs/a.pdf.
    auto dump = run_tool(room_arg() + " dump /docs/./a.pdf");
    ASSERT_EQ(dump.exit_code, 0) << dump.output;
    EXPECT_EQ(dump.output, m_json + "\n");
    auto heads = run_tool(room_arg() + " heads /docs/a.pdf");
    ASSERT_EQ(heads.exit_code, 0);
    // Only the length is checked here; after compaction the heads text must match this run
    // exactly.
    EXPECT_EQ(heads.output.size(), 65u) << heads.output;

    // Folding the 20 changes must leave both the dump and the heads text byte-for-byte unchanged.
    auto compacted = run_tool(room_arg() + " compact /docs/a.pdf");
    ASSERT_EQ(compacted.exit_code, 0) << compacted.output;
    EXPECT_NE(compacted.output.find("20 changes folded"), std::string::npos) << compacted.output;
    EXPECT_EQ(run_tool(room_arg() + " dump /docs/a.pdf").output, dump.output);
    EXPECT_EQ(run_tool(room_arg() + " heads /docs/a.pdf").output, heads.output);
    // compact with no file argument is accepted too and exits 0.
    EXPECT_EQ(run_tool(room_arg() + " compact").exit_code, 0);
}

// Exit code 0 is for help, 1 for failures at run time such as a missing document or room, and 2
// for mistakes in the command line itself.
TEST_F(RoomToolTest, ReportsFailuresAndUsageErrorsByExitCode) {
    struct Case {
        std::string args;
        int exit_code;
        const char* message;
    };
    // Each case gives the arguments, the expected exit code and a text that must appear in the
    // merged output.
    const Case cases[] = {
        {"--help", 0, "Usage: pdf-viewer-room"},
        {room_arg() + " dump /docs/unknown.pdf", 1, "has no review in this room"},
        {"--room /nonexistent/room.sqlite records", 1, "no review room at /nonexistent/room.sqlite"},
        {"", 2, "no command given"},
        {room_arg() + " frobnicate", 2, "unknown command frobnicate"},
        {room_arg() + " dump", 2, "wrong number of arguments for dump"},
        {room_arg() + " heads a.pdf b.pdf", 2, "wrong number of arguments for heads"},
        {"--room", 2, "--room needs a path"},
        {"--verbose records", 2, "unknown option --verbose"},
    };
    for (const auto& c : cases) {
        auto run = run_tool(c.args);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.args << "\n" << run.output;
    }
}

TEST_F(RoomToolTest, AppliesActionsFromSeveralProcessesToOneReview) {
    const std::string first =
        R"('{"AddAnnotation":{"id":"a1","page":1,"geom":{"Highlight":{"x":1.5,"y":2.0,"w":30.0,"h":4.0}},"color":"green","author":"Ann"}}')";
    const std::string second =
        R"('{"AddAnnotation":{"id":"a2","page":1,"geom":{"Note":{"x":5.0,"y":6.0}},"color":"pink","author":"Bo"}}')";
    // Two writers at once on reviews nobody has written yet, as two shells
    // would run them; several files, since the two rarely start at the same moment.
    for (const std::string pdf : {"/docs/b1.pdf", "/docs/b2.pdf", "/docs/b3.pdf", "/docs/b4.pdf"}) {
        // The first apply runs in the background with its pid kept in one. The && makes a failed
        // second apply skip the wait, and a successful one hands back the first apply's status
        // through wait. The shell's status is therefore 0 only when both succeeded.
        const std::string both = std::string(PV_ROOM_TOOL) + " " + room_arg() + " apply " + pdf + " " + first +
                                 " & one=$!; " + PV_ROOM_TOOL + " " + room_arg() + " apply " + pdf + " " + second +
                                 " && wait $one";
        ASSERT_EQ(std::system(both.c_str()), 0) << pdf;

        auto dump = run_tool(room_arg() + " dump " + pdf);
        ASSERT_EQ(dump.exit_code, 0) << dump.output;
        auto review = nlohmann::json::parse(dump.output);
        std::set<std::string> ids;
        // Both ids must be present: neither of the two concurrent writers may lose its action when
        // both create the document at once.
        for (const auto& annotation : review["annotations"]) ids.insert(annotation["id"].get<std::string>());
        EXPECT_EQ(ids, (std::set<std::string>{"a1", "a2"})) << pdf << ": " << dump.output;
        ASSERT_EQ(review["annotations"].size(), 2u) << dump.output;
        EXPECT_EQ(review["annotations"][0].size(), 5u) << "id, page, author, color, geom";
    }
}

// The help's example is an action the decoder accepts, and applying it works.
TEST_F(RoomToolTest, HelpShowsAnActionThatApplies) {
    const std::string help = run_tool("--help").output;
    const auto start = help.find("e.g. '");
    ASSERT_NE(start, std::string::npos) << help;
    const auto end = help.find('\'', start + 6);
    ASSERT_NE(end, std::string::npos) << help;
    // The marker e.g. ' is 6 characters long, so the example runs from just after the marker up to
    // the next single quote.
    const std::string example = help.substr(start + 6, end - start - 6);
    auto decoded = pdf_viewer::document::decode_action(example);
    EXPECT_TRUE(decoded) << example << ": " << decoded.error().message;
    auto run = run_tool(room_arg() + " apply /docs/a.pdf '" + example + "'");
    EXPECT_EQ(run.exit_code, 0) << run.output;
}

TEST_F(RoomToolTest, BadActionPrintsTheDecoderMessageAndChangesNothing) {
    const std::string good =
        R"('{"AddAnnotation":{"id":"a1","page":1,"geom":{"Note":{"x":5.0,"y":6.0}},"color":"pink","author":"Bo"}}')";
    // A valid action followed by one missing its page. The whole command fails with the decoder's
    // message, and the later dump still equals the fixture's, so the valid first action was not
    // kept either.
    auto run = run_tool(room_arg() + " apply /docs/a.pdf " + good + R"( '{"AddAnnotation":{"id":"a9"}}')");
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find("missing field `page`"), std::string::npos) << run.output;
    EXPECT_EQ(run_tool(room_arg() + " dump /docs/a.pdf").output, m_json + "\n");
}

// The result of stat is not checked, so for a missing path the zeroed struct yields mode 0.
std::uint32_t mode_of(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// The tool opens the viewer's own room as the window does: a rooms folder that
// others may write to is narrowed first (a team room's copy folder too), and
// one that belongs to someone else is refused.
TEST(RoomToolFolder, NarrowsAnOpenRoomsFolderAndRefusesSomeoneElses) {
    store_test::TempDir dir;
    // With no room URL set, the tool falls back to a rooms folder under XDG_DATA_HOME and names
    // the file after the workspace id, as the check for ws.sqlite shows.
    store_test::ScopedEnv url("KESA_ROOM_URL", std::nullopt);
    store_test::ScopedEnv data("XDG_DATA_HOME", (dir.path() / "data").string());
    store_test::ScopedEnv workspace("KESA_WORKSPACE_ID", "ws");
    const std::filesystem::path rooms = dir.path() / "data" / "pdf-viewer" / "rooms";
    std::filesystem::create_directories(rooms / "team");
    const std::string note =
        R"('{"AddAnnotation":{"id":"a1","page":1,"geom":{"Note":{"x":5.0,"y":6.0}},"color":"pink","author":"Bo"}}')";
    // The folder is made world-writable before the first apply; the tool must still succeed and
    // leave it at 0700.
    ASSERT_EQ(::chmod(rooms.c_str(), 0777), 0);
    auto applied = run_tool("apply /docs/a.pdf " + note);
    ASSERT_EQ(applied.exit_code, 0) << applied.output;
    EXPECT_TRUE(std::filesystem::exists(rooms / "ws.sqlite"));
    EXPECT_EQ(mode_of(rooms), 0700u);

    for (const auto& folder : {rooms, rooms / "team"}) ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    // Preparing a path inside team narrows both team and its parent rooms folder.
    ASSERT_TRUE(persist::prepare_room_folder(rooms / "team" / "copy.sqlite"));
    EXPECT_EQ(mode_of(rooms), 0700u);
    EXPECT_EQ(mode_of(rooms / "team"), 0700u);

    // Only root can hand a folder to another user.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
    // Once the folder belongs to another uid and is world-writable, both a write and a read must
    // fail with exit code 1. The mode must be left untouched and the room file's digest must not
    // change.
    ASSERT_EQ(::chown(rooms.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(rooms.c_str(), 0777), 0);
    const auto before = store_test::file_digest(rooms / "ws.sqlite");
    for (const std::string& command : {"apply /docs/a.pdf " + note, std::string("dump /docs/a.pdf")}) {
        auto refused = run_tool(command);
        EXPECT_EQ(refused.exit_code, 1) << command << "\n" << refused.output;
        EXPECT_NE(refused.output.find("belongs to another user"), std::string::npos) << command << "\n" << refused.output;
    }
    EXPECT_EQ(mode_of(rooms), 0777u) << "someone else's folder is left as it is";
    EXPECT_EQ(store_test::file_digest(rooms / "ws.sqlite"), before);
}

// Applied, compacted, damaged, dumped (which repairs the room), applied
// again: every action stays, and the dump's JSON parses despite the repair,
// whose warnings go to standard error.
TEST_F(RoomToolTest, ActionsAfterARepairStayAndTheDumpStaysParseable) {
    auto note = [](int i) {
        // Builds an AddAnnotation whose id is n followed by i. Doubled braces are fmt escapes for
        // literal braces, and the outer single quotes are for the shell.
        return fmt::format(R"('{{"AddAnnotation":{{"id":"n{}","page":1,"geom":{{"Note":{{"x":5.0,"y":6.0}}}},"color":"pink","author":"Bo"}}}}')",
                           i);
    };
    for (int i = 0; i < 5; ++i) ASSERT_EQ(run_tool(room_arg() + " apply /docs/r.pdf " + note(i)).exit_code, 0);
    ASSERT_EQ(run_tool(room_arg() + " compact").exit_code, 0);
    // Compaction first, then damage to the change index, so the next open has something to repair.
    ASSERT_TRUE(store_test::damage_change_index(m_room));

    // Standard error is kept apart here so that the repair warning cannot break the JSON on
    // standard output.
    auto repaired = run_tool_split(room_arg() + " dump /docs/r.pdf", m_dir.path());
    ASSERT_EQ(repaired.exit_code, 0) << repaired.err;
    EXPECT_NE(repaired.err.find("has been repaired"), std::string::npos) << repaired.err;
    ASSERT_TRUE(nlohmann::json::accept(repaired.out)) << repaired.out;
    EXPECT_EQ(nlohmann::json::parse(repaired.out)["annotations"].size(), 5u);

    // Six more applies after the repair raise the count from 5 to 11, showing that writes made
    // after a repair are kept.
    for (int i = 5; i < 11; ++i) ASSERT_EQ(run_tool(room_arg() + " apply /docs/r.pdf " + note(i)).exit_code, 0);
    auto dump = run_tool_split(room_arg() + " dump /docs/r.pdf", m_dir.path());
    ASSERT_EQ(dump.exit_code, 0) << dump.err;
    ASSERT_TRUE(nlohmann::json::accept(dump.out)) << dump.out;
    EXPECT_EQ(nlohmann::json::parse(dump.out)["annotations"].size(), 11u) << dump.out;
}

}  // namespace
