/*
 * Checks compact_record, which folds a record's change log into a snapshot. Changes are written
 * through an opened room and flushed, then read straight from the SQLite backend and rebuilt as a
 * document, so the stored state can be compared before and after folding. Further tests cover rows
 * appended between reading the log and writing the snapshot, and a reader whose unseen rows were
 * folded away.
 */
#include <gtest/gtest.h>

#include "platform/store/compaction.h"
#include "platform/store/open_room.h"
#include "platform/store/record_loader.h"
#include "platform/store/sqlite_backend.h"
#include "tests/store/store_test_support.h"

namespace {

class CompactionTest : public ::testing::Test {
protected:
    // SetUp runs after the members are built, so the room is already open when this opens the same
    // file without creating it.
    void SetUp() override {
        auto backend = persist::SqliteBackend::open(m_dir.path() / "room.sqlite", persist::CreateFile::No);
        ASSERT_TRUE(backend) << backend.error().message;
        m_backend = *backend;
    }
    // Writes `count` changes through the room and waits until they are stored.
    void write(persist::OpenedRoom& room, std::string_view prefix, int count) {
        for (int i = 0; i < count; ++i) {
            // Each change is pushed on its own; after 40 writes the compaction below folds 40
            // rows.
            ASSERT_TRUE(room.records->document().put(crdt::kRoot, fmt::format("{}{}", prefix, i), std::int64_t{i}));
            room.records->push();
        }
        ASSERT_TRUE(room.autosave->flush());
    }
    std::string stored_json() {
        // The document is rebuilt from row 0 under a fresh actor id, independent of the room's own
        // copy.
        auto tail = m_backend->read_log(m_doc.id, 0);
        EXPECT_TRUE(tail);
        auto document = persist::load_record_document(std::move(*tail), crdt::Document().actor_id());
        EXPECT_TRUE(document);
        return document->to_json();
    }

    store_test::TempDir m_dir;
    // Declared after m_dir and before m_room, so the path exists when the variable is set and
    // open_room already sees it.
    store_test::ScopedEnv m_url{"KESA_ROOM_URL", "sqlite:" + (m_dir.path() / "room.sqlite").string()};
    persist::OpenedRoom m_room = persist::open_room("org.example.viewer", "ws");
    record::RecordDescriptor m_doc = store_test::review_record("/docs/compact.pdf");
    std::shared_ptr<persist::SqliteBackend> m_backend;
};

TEST_F(CompactionTest, FoldsTheLogIntoASnapshotWithTheSameDocument) {
    ASSERT_TRUE(m_room.records->switch_to(m_doc));
    write(m_room, "k", 40);
    const std::string before = stored_json();

    auto result = persist::compact_record(*m_backend, m_doc.id);
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->rows_folded, 40);
    EXPECT_LT(result->bytes_after, result->bytes_before);
    auto tail = m_backend->read_log(m_doc.id, 0);
    ASSERT_TRUE(tail);
    EXPECT_TRUE(tail->snapshot);
    // Afterwards the log is a snapshot with no rows after it.
    EXPECT_TRUE(tail->rows.empty());
    EXPECT_EQ(stored_json(), before);

    // Compacting again has nothing to fold.
    auto again = persist::compact_record(*m_backend, m_doc.id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->rows_folded, 0);
}

TEST_F(CompactionTest, RowsAppendedWhileCompactingAreKept) {
    ASSERT_TRUE(m_room.records->switch_to(m_doc));
    write(m_room, "old", 10);
    // The compactor reads the log, then another writer appends, then the
    // compactor writes its snapshot.
    auto read = m_backend->read_log(m_doc.id, 0);
    ASSERT_TRUE(read);
    // The snapshot covers only rows up to this one, so the five rows written next must survive
    // replace_log_prefix.
    const persist::RowId covers = read->last_row;
    auto folded = persist::load_record_document(std::move(*read), crdt::Document().actor_id());
    ASSERT_TRUE(folded);
    write(m_room, "new", 5);
    ASSERT_TRUE(m_backend->replace_log_prefix(m_doc.id, persist::Snapshot{covers, folded->save()}));

    auto fresh = persist::open_room("org.example.viewer", "ws");
    ASSERT_TRUE(fresh.records->switch_to(m_doc));
    EXPECT_EQ(fresh.records->document().to_json(), m_room.records->document().to_json());
    EXPECT_EQ(fresh.records->document().keys(crdt::kRoot).size(), 15u);
}

TEST_F(CompactionTest, AReaderBehindTheSnapshotCatchesUp) {
    auto reader = persist::open_room("org.example.viewer", "ws");
    ASSERT_TRUE(m_room.records->switch_to(m_doc));
    ASSERT_TRUE(reader.records->switch_to(m_doc));
    write(m_room, "a", 5);
    ASSERT_TRUE(reader.records->pull());
    // Rows the reader has not seen are folded away before it pulls again.
    write(m_room, "b", 5);
    // The reader has not yet read rows b when they are folded; rows c arrive after the snapshot.
    ASSERT_TRUE(persist::compact_record(*m_backend, m_doc.id));
    write(m_room, "c", 5);
    ASSERT_TRUE(reader.records->pull());
    EXPECT_EQ(reader.records->document().to_json(), m_room.records->document().to_json());
    EXPECT_EQ(reader.records->document().keys(crdt::kRoot).size(), 15u);
}

}  // namespace
