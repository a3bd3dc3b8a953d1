/*
 * Tests the record sets that hold one review document at a time: the in-memory set, and the
 * room-backed set reached through open_room with KESA_ROOM_URL pointed at a temporary SQLite file.
 * Edits go to document(), push() queues them, the Autosave writer persists them, and pull() brings
 * in rows written by other openers. Several open_room calls on the same file stand in for
 * collaborators. The cases cover switching records, reopening, concurrent creation with a genesis
 * history, release order, damaged rows, a locked write and the checkpoint done by maintain().
 */
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/store/autosave.h"
#include "platform/store/open_room.h"
#include "platform/store/room_record_set.h"
#include "platform/store/sqlite_backend.h"
#include "platform/store/write_queue.h"
#include "tests/store/store_test_support.h"

namespace {

using store_test::review_record;

// An ASSERT inside a void helper only returns from the helper, but the failure is still recorded
// on the test.
void put_text(persist::RecordSet& set, std::string_view key, std::string value) {
    ASSERT_TRUE(set.document().put(crdt::kRoot, key, std::move(value)));
}

// Returns sentinel text for a missing key or a non-text value, so a failure shows which of the two
// occurred.
std::string text_at(persist::RecordSet& set, std::string_view key) {
    auto value = set.document().get(crdt::kRoot, key);
    if (!value) return "<absent>";
    const auto* scalar = std::get_if<crdt::Scalar>(&*value);
    const auto* text = scalar ? std::get_if<std::string>(scalar) : nullptr;
    return text ? *text : "<not text>";
}

// Polls `done` for up to two seconds.
template <class Done>
bool eventually(Done&& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last check after the deadline, so a condition met during the final sleep still counts.
    return done();
}

TEST(InMemoryRecordSet, SwitchesBetweenRecordsAndKeepsEach) {
    auto set = persist::RecordSet::in_memory();
    // A fresh set has no current record.
    EXPECT_EQ(record::identity(*set), std::nullopt);
    EXPECT_EQ(set->degraded_reason(), std::nullopt);

    const auto first = review_record("/docs/a.pdf");
    const auto second = review_record("/docs/b.pdf");
    ASSERT_TRUE(set->switch_to(first));
    EXPECT_EQ(record::identity(*set), first.id);
    put_text(*set, "title", "A");
    set->push();

    ASSERT_TRUE(set->switch_to(second));
    EXPECT_EQ(record::identity(*set), second.id);
    // Each record keeps its own document, so the second one starts without the first one's title.
    EXPECT_EQ(text_at(*set, "title"), "<absent>");
    put_text(*set, "title", "B");  // not pushed: switching away pushes it

    ASSERT_TRUE(set->switch_to(first));
    EXPECT_EQ(text_at(*set, "title"), "A");
    ASSERT_TRUE(set->switch_to(second));
    EXPECT_EQ(text_at(*set, "title"), "B");
    // Pull has nothing to read in memory, but it still succeeds.
    EXPECT_TRUE(set->pull());
}

class RoomFileTest : public ::testing::Test {
protected:
    std::filesystem::path room_path() const { return m_dir.path() / "room.sqlite"; }
    store_test::TempDir m_dir;
    // Built after m_dir, which is declared first, so the path exists when the URL is formed.
    store_test::ScopedEnv m_url{"KESA_ROOM_URL", "sqlite:" + (m_dir.path() / "room.sqlite").string()};
};

TEST_F(RoomFileTest, ReviewSurvivesClosingAndReopeningTheRoom) {
    const auto doc = review_record("/docs/report.pdf");
    std::string json;
    {
        auto room = persist::open_room("org.example.viewer", "ws");
        ASSERT_EQ(room.records->degraded_reason(), std::nullopt);
        EXPECT_EQ(room.location, "sqlite:" + room_path().string());
        ASSERT_TRUE(room.records->switch_to(doc));
        put_text(*room.records, "title", "Quarterly report");
        auto list = room.records->document().put_object(crdt::kRoot, "annotations", crdt::ObjKind::List);
        ASSERT_TRUE(list);
        auto item = room.records->document().insert_object(*list, 0, crdt::ObjKind::Map);
        ASSERT_TRUE(item);
        ASSERT_TRUE(room.records->document().put(*item, "color", std::string("yellow")));
        room.records->push();
        // Captured after the edits, and compared later with what a fresh open reads from the file.
        json = room.records->document().to_json();
        // Releasing the room in its usual order: records, then the writer.
    }
    auto again = persist::open_room("org.example.viewer", "ws");
    ASSERT_TRUE(again.records->switch_to(doc));
    EXPECT_EQ(again.records->document().to_json(), json);
}

TEST_F(RoomFileTest, CollaboratorsSeeEachOthersChangesByPulling) {
    const auto doc = review_record("/docs/shared.pdf");
    // Two rooms opened on the same file stand in for two collaborators.
    auto ana = persist::open_room("org.example.viewer", "ws");
    auto ben = persist::open_room("org.example.viewer", "ws");
    ASSERT_TRUE(ana.records->switch_to(doc));
    ASSERT_TRUE(ben.records->switch_to(doc));

    put_text(*ana.records, "from-ana", "hello");
    // Only pushed; the pull that follows is retried because the writer persists on its own
    // schedule.
    ana.records->push();
    // No flush: the writer persists on its own, and pull picks it up.
    ASSERT_TRUE(eventually([&] { return ben.records->pull() && text_at(*ben.records, "from-ana") == "hello"; }));

    put_text(*ben.records, "from-ben", "hi");
    // Ben writes the same key after Ana's value has arrived, so Ana must end up with Ben's value.
    put_text(*ben.records, "from-ana", "overwritten by ben");
    ben.records->push();
    ASSERT_TRUE(ben.autosave->flush());
    ASSERT_TRUE(ana.records->pull());
    EXPECT_EQ(text_at(*ana.records, "from-ben"), "hi");
    EXPECT_EQ(text_at(*ana.records, "from-ana"), "overwritten by ben");
    ASSERT_TRUE(ana.records->pull());  // our own rows come back and are ignored
    // Equal heads and equal JSON show that both copies hold the same history.
    EXPECT_EQ(ana.records->document().get_heads(), ben.records->document().get_heads());
    EXPECT_EQ(ana.records->document().to_json(), ben.records->document().to_json());
}

// A record whose genesis creates the list "items", as a review's creates its root lists.
record::RecordDescriptor record_with_genesis(const std::string& pdf_path) {
    // Built afresh on each call with the same operations: one commit that creates the root list
    // "items".
    crdt::Document genesis(crdt::Bytes(16, 0));
    EXPECT_TRUE(genesis.put_object(crdt::kRoot, "items", crdt::ObjKind::List));
    genesis.commit();
    auto descriptor = review_record(pdf_path);
    // The genesis field receives the change history of that document.
    descriptor.genesis.assign(genesis.history().begin(), genesis.history().end());
    return descriptor;
}

std::vector<std::string> items_of(persist::RecordSet& set) {
    std::vector<std::string> texts;
    auto value = set.document().get(crdt::kRoot, "items");
    const auto* list = value ? std::get_if<crdt::ObjRef>(&*value) : nullptr;
    if (!list) return texts;
    auto view = set.document().list_view(list->id);
    for (std::size_t i = 0; i < view.size(); ++i)
        if (const auto* text = std::get_if<std::string>(view.scalar(i))) texts.push_back(*text);
    // Sorted because the order of two concurrent inserts at index 0 is not what is being tested.
    std::sort(texts.begin(), texts.end());
    return texts;
}

void add_item(persist::RecordSet& set, std::string text) {
    auto value = set.document().get(crdt::kRoot, "items");
    ASSERT_TRUE(value && std::holds_alternative<crdt::ObjRef>(*value)) << "the genesis list is there";
    // Inserts at the head; the assertion above first checks that the genesis list exists.
    ASSERT_TRUE(set.document().insert(std::get<crdt::ObjRef>(*value).id, 0, std::move(text)));
}

TEST_F(RoomFileTest, TwoWritersCreatingARecordAtOnceKeepBothFirstItems) {
    const auto doc = record_with_genesis("/docs/new.pdf");
    auto ana = persist::open_room("org.example.viewer", "ws");
    auto ben = persist::open_room("org.example.viewer", "ws");
    // Both find the record without history before either has written.
    ASSERT_TRUE(ana.records->switch_to(doc));
    ASSERT_TRUE(ben.records->switch_to(doc));
    add_item(*ana.records, "from ana");
    add_item(*ben.records, "from ben");
    ana.records->push();
    ben.records->push();
    // Both writers flush before either pulls, so the exchange does not depend on timing.
    ASSERT_TRUE(ana.autosave->flush());
    ASSERT_TRUE(ben.autosave->flush());
    ASSERT_TRUE(ana.records->pull());
    ASSERT_TRUE(ben.records->pull());

    const std::vector<std::string> both{"from ana", "from ben"};
    EXPECT_EQ(items_of(*ana.records), both);
    EXPECT_EQ(items_of(*ben.records), both);
    // A third process reads the same from the room: the genesis was stored once.
    auto cleo = persist::open_room("org.example.viewer", "ws");
    // A fresh reader gets everything from the file.
    ASSERT_TRUE(cleo.records->switch_to(doc));
    EXPECT_EQ(items_of(*cleo.records), both);
    EXPECT_EQ(cleo.records->document().history().size(), 3u) << "genesis and one change from each";
}

TEST_F(RoomFileTest, ARecordWithHistoryIsNotGivenTheGenesis) {
    auto without = review_record("/docs/old.pdf");
    {
        auto room = persist::open_room("org.example.viewer", "ws");
        // Uses a descriptor without a genesis; the pushed change is written when the room is
        // released at the end of the scope.
        ASSERT_TRUE(room.records->switch_to(without));
        put_text(*room.records, "title", "written before genesis existed");
        room.records->push();
    }
    auto room = persist::open_room("org.example.viewer", "ws");
    ASSERT_TRUE(room.records->switch_to(record_with_genesis("/docs/old.pdf")));
    // Holds only the earlier change: the record already had history, so the genesis was not
    // applied.
    EXPECT_EQ(room.records->document().history().size(), 1u);
    EXPECT_EQ(room.records->document().get(crdt::kRoot, "items"), std::nullopt);
}

TEST_F(RoomFileTest, ChangesAreWrittenWhateverTheReleaseOrder) {
    const auto doc = review_record("/docs/late.pdf");
    {
        auto room = persist::open_room("org.example.viewer", "ws");
        ASSERT_TRUE(room.records->switch_to(doc));
        room.autosave.reset();  // the launch inputs may release the writer first
        put_text(*room.records, "late", "kept");
        // Pushed after the writer was released, and still found after reopening.
        room.records->push();
        // Written but never pushed: releasing the set hands it over.
        put_text(*room.records, "unpushed", "kept too");
    }
    auto again = persist::open_room("org.example.viewer", "ws");
    ASSERT_TRUE(again.records->switch_to(doc));
    EXPECT_EQ(text_at(*again.records, "late"), "kept");
    EXPECT_EQ(text_at(*again.records, "unpushed"), "kept too");
    // Offering the current record again keeps the document as it is.
    put_text(*again.records, "pending", "still here");
    // Switching to the record that is already current keeps unpushed edits instead of reloading.
    ASSERT_TRUE(again.records->switch_to(doc));
    EXPECT_EQ(text_at(*again.records, "pending"), "still here");
}

TEST_F(RoomFileTest, DamagedRowsAreReportedAndNothingOnDiskIsLost) {
    const auto good = review_record("/docs/good.pdf");
    const auto bad = review_record("/docs/bad.pdf");
    auto room = persist::open_room("org.example.viewer", "ws");
    ASSERT_TRUE(room.records->switch_to(bad));
    put_text(*room.records, "before", "fine");
    room.records->push();
    ASSERT_TRUE(room.autosave->flush());
    // The bad record's valid change is on disk, and the good record now holds an edit that is not
    // yet pushed.
    ASSERT_TRUE(room.records->switch_to(good));
    put_text(*room.records, "mine", "kept");

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(room_path().c_str(), &db), SQLITE_OK);
    // Adds a second row for the bad record, whose bytes are not a valid change, through a separate
    // connection.
    const std::string insert = fmt::format(
        "INSERT INTO changes (record, hash, actor, seq, bytes) VALUES ('{}', x'00', x'00', 1, x'deadbeef')",
        bad.id.value);
    ASSERT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);

    // Fails with Corrupt and names the record id, while the current document stays in place.
    auto switched = room.records->switch_to(bad);
    ASSERT_FALSE(switched);
    EXPECT_EQ(switched.error().kind, base::ErrorKind::Corrupt);
    EXPECT_NE(switched.error().message.find(bad.id.value), std::string::npos) << switched.error().message;
    // The current document stays, and the reason is on offer for the status line.
    EXPECT_EQ(record::identity(*room.records), good.id);
    EXPECT_EQ(text_at(*room.records, "mine"), "kept");
    // The set now offers a degraded reason.
    ASSERT_TRUE(room.records->degraded_reason());
    // Both rows of the damaged record are still there for repair.
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM changes WHERE record = ?1", -1, &count, nullptr), SQLITE_OK);
    sqlite3_bind_text(count, 1, bad.id.value.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    // Both rows are still there, the valid one pushed earlier and the damaged one, so loading
    // deleted neither.
    EXPECT_EQ(sqlite3_column_int(count, 0), 2);
    sqlite3_finalize(count);
    sqlite3_close(db);
}

TEST_F(RoomFileTest, ADamagedRowFromAnotherWriterIsSkippedByPull) {
    const auto doc = review_record("/docs/pull.pdf");
    auto reader = persist::open_room("org.example.viewer", "ws");
    auto writer = persist::open_room("org.example.viewer", "ws");
    ASSERT_TRUE(reader.records->switch_to(doc));
    ASSERT_TRUE(writer.records->switch_to(doc));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(room_path().c_str(), &db), SQLITE_OK);
    const std::string insert = fmt::format(
        "INSERT INTO changes (record, hash, actor, seq, bytes) VALUES ('{}', x'00', x'00', 1, x'deadbeef')",
        doc.id.value);
    ASSERT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    put_text(*writer.records, "after", "arrives");
    writer.records->push();
    ASSERT_TRUE(writer.autosave->flush());

    auto pulled = reader.records->pull();
    // Pull reports Corrupt, yet it still applies the valid change that follows the damaged row.
    ASSERT_FALSE(pulled);
    EXPECT_EQ(pulled.error().kind, base::ErrorKind::Corrupt);
    EXPECT_EQ(text_at(*reader.records, "after"), "arrives");
    // Reported once, not on every frame.
    EXPECT_TRUE(reader.records->pull());
}

TEST(AutosaveWriter, AWriteThatFailsIsRetriedAndReportedUntilItSucceeds) {
    store_test::TempDir dir;
    const auto path = dir.path() / "room.sqlite";
    // Opened directly so the writer stack can be built by hand: one queue, shared by the Autosave
    // writer and the record set.
    auto backend = persist::SqliteBackend::open(path, persist::CreateFile::Yes, 100);
    ASSERT_TRUE(backend);
    auto queue = std::make_shared<persist::WriteQueue>(*backend);
    persist::Autosave autosave(queue);
    persist::RoomRecordSet set(*backend, queue, std::nullopt);
    const auto doc = review_record("/docs/locked.pdf");
    ASSERT_TRUE(set.switch_to(doc));

    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock on another connection, so the writer's commit
    // cannot go through.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    put_text(set, "note", "waiting");
    set.push();
    // flush reports the failure, and the set shows a "could not be saved" reason.
    EXPECT_FALSE(autosave.flush());
    ASSERT_TRUE(set.degraded_reason());
    EXPECT_NE(set.degraded_reason()->find("could not be saved"), std::string::npos) << *set.degraded_reason();

    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // Once the lock is gone, the retried write succeeds and the reason is cleared.
    EXPECT_TRUE(autosave.flush());
    EXPECT_EQ(set.degraded_reason(), std::nullopt);
    auto tail = (*backend)->read_log(doc.id, 0);
    ASSERT_TRUE(tail);
    // One row, so the retried change was written once rather than once per attempt.
    EXPECT_EQ(tail->rows.size(), 1u);
}

TEST(RoomMaintenance, CheckpointsMoveCommittedRowsIntoTheRoomFile) {
    // Commits do not checkpoint (that would stall the writer), so the
    // maintenance pass must, or the write-ahead log grows without bound.
    store_test::TempDir dir;
    const auto path = dir.path() / "room.sqlite";
    auto backend = persist::SqliteBackend::open(path, persist::CreateFile::Yes);
    ASSERT_TRUE(backend);
    crdt::Document document;
    // Fifty commits with one change each, appended as a single batch for the record.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(document.put(crdt::kRoot, fmt::format("k{}", i), std::int64_t{i}));
        document.commit();
    }
    const auto id = review_record("/docs/wal.pdf").id;
    const auto history = document.history();
    const persist::RecordChanges batch{id, std::vector<crdt::Change>(history.begin(), history.end())};
    ASSERT_TRUE((*backend)->append_changes(std::span(&batch, 1)));
    // maintain must checkpoint the write-ahead log into the main file.
    ASSERT_TRUE((*backend)->maintain());

    // The room file alone, without its log, holds every row.
    const auto copy = dir.path() / "copy.sqlite";
    // Copies only the main file without its -wal, so the count shows what the checkpoint moved.
    std::filesystem::copy_file(path, copy);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(copy.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM changes", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 50);
    sqlite3_finalize(count);
    sqlite3_close(db);
}

}  // namespace
