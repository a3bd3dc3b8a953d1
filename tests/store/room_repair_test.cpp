// A room file with an overwritten page opens, keeps the damaged copy aside
// and recovers every record whose rows are intact.

#include <sqlite3.h>


#include <gtest/gtest.h>

#include "platform/store/compaction.h"
#include "platform/store/open_room.h"
#include "platform/store/record_loader.h"
#include "platform/store/replicator.h"
#include "platform/store/room_repair.h"
#include "platform/store/sqlite_backend.h"
#include "tests/store/store_test_support.h"

namespace {

namespace fs = std::filesystem;

// Each review gets 300 pushes of a value over 200 bytes, so the change table spreads over many
// leaf pages and a single leaf in the middle holds rows of one review only.
constexpr int kChangesPerRecord = 300;
// The middle entry, index 1, is the review whose rows the overwritten leaf is expected to hold;
// the other two must come back unchanged.
const char* const kFiles[] = {"/docs/a.pdf", "/docs/b.pdf", "/docs/c.pdf"};

// The pages of the change table's leaves, in file order.
std::vector<std::int64_t> change_leaf_pages(const fs::path& room, std::int64_t& page_size) {
    // Opens the room with SQLite directly and queries the dbstat virtual table for the leaf pages
    // of the "changes" table. It also reads the page size into the out-parameter, so the caller
    // can find the byte offset of a page number in the file.
    sqlite3* db = nullptr;
    std::vector<std::int64_t> pages;
    sqlite3_open(room.c_str(), &db);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = 'changes' AND pagetype = 'leaf' ORDER BY pageno",
                       -1, &query, nullptr);
    while (sqlite3_step(query) == SQLITE_ROW) pages.push_back(sqlite3_column_int64(query, 0));
    sqlite3_finalize(query);
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &query, nullptr);
    sqlite3_step(query);
    page_size = sqlite3_column_int64(query, 0);
    sqlite3_finalize(query);
    sqlite3_close(db);
    return pages;
}

// An ASSERT inside a void helper returns only from the helper, but its failure still marks the
// calling test as failed.
void damage_change_index(const fs::path& room) { ASSERT_TRUE(store_test::damage_change_index(room)); }

// `count` changes of one writer, each putting key "k<i>" (from `first`).
std::vector<crdt::Change> changes_of(crdt::Document& writer, int first, int count) {
    // Each key is committed on its own, so every loop pass yields exactly one change. For example,
    // first 5 and count 1 puts "k5" = 5.
    for (int i = first; i < first + count; ++i) {
        EXPECT_TRUE(writer.put(crdt::kRoot, "k" + std::to_string(i), std::int64_t{i}));
        writer.commit();
    }
    const auto history = writer.history();
    // The changes just made are taken as the last `count` entries of the writer's history.
    return std::vector<crdt::Change>(history.end() - count, history.end());
}

// Lists only the top level of `dir`, in the iterator's order, matching file names by prefix.
std::vector<fs::path> files_starting(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    return found;
}

TEST(RoomRepair, ADamagedPageIsSetAsideAndIntactRecordsComeBack) {
    store_test::TempDir dir;
    const fs::path room_path = dir.path() / "room.sqlite";
    std::vector<std::string> before;
    {
        auto room = persist::open_room_file(room_path, persist::CreateFile::Yes);
        ASSERT_TRUE(room) << room.error().message;
        for (const char* file : kFiles) {
            ASSERT_TRUE(room->records->switch_to(store_test::review_record(file)));
            for (int i = 0; i < kChangesPerRecord; ++i) {
                ASSERT_TRUE(room->records->document().put(crdt::kRoot, "k" + std::to_string(i),
                                                          std::string(200, 'x') + std::to_string(i)));
                room->records->push();
            }
            ASSERT_TRUE(room->autosave->flush());
            // Each review's JSON is captured after its own flush, so `before[i]` lines up with
            // `kFiles[i]`.
            before.push_back(room->records->document().to_json());
        }
    }
    std::int64_t page_size = 0;
    const auto leaves = change_leaf_pages(room_path, page_size);
    // More than 20 leaves keeps the middle leaf well away from the rows of the first and last
    // review.
    ASSERT_GT(leaves.size(), 20u);
    // A leaf in the middle holds rows of the second review only.
    (void)store_test::overwrite_page(room_path, leaves[leaves.size() / 2], page_size);
    // The digest is taken after the damage, so the copy set aside can be compared byte for byte.
    const std::string damaged_digest = store_test::file_digest(room_path);

    auto room = persist::open_room_file(room_path, persist::CreateFile::Yes);
    ASSERT_TRUE(room) << room.error().message;
    // A repaired room is not degraded; the repair is reported only through the one-time notice.
    EXPECT_EQ(room->records->degraded_reason(), std::nullopt);
    const auto notice = room->records->take_notice();
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->find("The review room was damaged and has been repaired"), std::string::npos) << *notice;
    EXPECT_EQ(room->records->take_notice(), std::nullopt) << "told once";
    // The damaged copy sits next to the room under a "room.sqlite.damaged-" name, and the notice
    // names that file.
    const auto aside = files_starting(dir.path(), "room.sqlite.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(notice->find(aside[0].filename().string()), std::string::npos) << *notice;
    EXPECT_EQ(store_test::file_digest(aside[0]), damaged_digest) << "the damaged copy is kept as it was";

    // All three reviews must switch in, including the damaged one; only the intact ones are
    // compared with their earlier JSON.
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(room->records->switch_to(store_test::review_record(kFiles[i]))) << kFiles[i];
        if (i != 1) {
            EXPECT_EQ(room->records->document().to_json(), before[i]) << kFiles[i];
        }
    }
    ASSERT_TRUE(room->records->switch_to(store_test::review_record(kFiles[1])));
    // Some keys but fewer than 300 must survive, so the review keeps the rows that were not on the
    // lost leaf.
    const auto kept = room->records->document().keys(crdt::kRoot).size();
    EXPECT_GT(kept, 0u) << "the damaged review opens with the changes before the damage";
    EXPECT_LT(kept, static_cast<std::size_t>(kChangesPerRecord));
    // The repaired room takes writes, and opening it again finds nothing to repair.
    ASSERT_TRUE(room->records->document().put(crdt::kRoot, "after", true));
    room->records->push();
    ASSERT_TRUE(room->autosave->flush());
    // Closing the room first means the reopen below sees the file as written, with the key "after"
    // flushed.
    room = {};
    auto again = persist::open_room_file(room_path, persist::CreateFile::No);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->records->take_notice(), std::nullopt);
}

// Edits made after a repair must stay above every row the damaged room gave
// out, whether its rows were still in the log or already folded into a
// snapshot; otherwise a reader skips them as already seen.
TEST(RoomRepair, EditsAfterARepairSurviveReopening) {
    // Runs once with the first five rows still in the log and once with them folded into a
    // snapshot by compaction.
    for (const bool compacted : {false, true}) {
        SCOPED_TRACE(compacted ? "compacted" : "log");
        store_test::TempDir dir;
        const fs::path room_path = dir.path() / "room.sqlite";
        const auto record = store_test::review_record("/docs/a.pdf");
        {
            auto room = persist::open_room_file(room_path, persist::CreateFile::Yes);
            ASSERT_TRUE(room) << room.error().message;
            ASSERT_TRUE(room->records->switch_to(record));
            for (int i = 0; i < 5; ++i) {
                ASSERT_TRUE(room->records->document().put(crdt::kRoot, "k" + std::to_string(i), std::int64_t{i}));
                room->records->push();
            }
            ASSERT_TRUE(room->autosave->flush());
            if (compacted) {
                ASSERT_TRUE(persist::compact_record(*room->backend, record.id));
            }
        }
        // The damage happens while no handle has the file open.
        damage_change_index(room_path);
        {
            auto room = persist::open_room_file(room_path, persist::CreateFile::No);
            ASSERT_TRUE(room) << room.error().message;
            ASSERT_TRUE(room->records->take_notice()) << "the room was repaired";
            ASSERT_TRUE(room->records->switch_to(record));
            // Adds keys k5 to k10, six more on top of the five written before the repair.
            for (int i = 5; i < 11; ++i) {
                ASSERT_TRUE(room->records->document().put(crdt::kRoot, "k" + std::to_string(i), std::int64_t{i}));
                room->records->push();
            }
            ASSERT_TRUE(room->autosave->flush());
        }
        auto again = persist::open_room_file(room_path, persist::CreateFile::No);
        ASSERT_TRUE(again) << again.error().message;
        ASSERT_TRUE(again->records->switch_to(record));
        // 11 is 5 + 6. A lower count means the rows written after the repair were skipped on
        // reload.
        EXPECT_EQ(again->records->document().keys(crdt::kRoot).size(), 11u);
    }
}

// The local copy of a team room remembers how far its rows were sent; a row
// written after a repair must come after that mark, or it is never sent.
TEST(RoomRepair, RowsWrittenAfterRepairingATeamCopyAreStillSent) {
    // Works on the backend directly, without open_room, so the pushed mark is set by hand.
    store_test::TempDir dir;
    const fs::path room_path = dir.path() / "copy.sqlite";
    const auto record = store_test::review_record("/docs/a.pdf");
    crdt::Document writer;
    {
        auto copy = persist::SqliteBackend::open(room_path, persist::CreateFile::Yes);
        ASSERT_TRUE(copy);
        ASSERT_TRUE((*copy)->ensure_record(record));
        const persist::RecordChanges batch{record.id, changes_of(writer, 0, 5)};
        ASSERT_TRUE((*copy)->append_changes(std::span(&batch, 1)));
        const auto rows = (*copy)->rows_after(0, 100);
        ASSERT_TRUE(rows);
        // Marks every row written so far as sent, then compacts, so the original rows exist only
        // in the snapshot when the damage comes.
        ASSERT_TRUE((*copy)->set_meta_integer(persist::kChangesPushedKey, rows->back().row_id));
        ASSERT_TRUE(persist::compact_record(**copy, record.id));
    }
    damage_change_index(room_path);
    // The repair result holds true when a repair took place, which the next assertion requires.
    auto repaired = persist::repair_if_damaged(room_path);
    ASSERT_TRUE(repaired) << repaired.error().message;
    ASSERT_TRUE(*repaired);
    auto copy = persist::SqliteBackend::open(room_path, persist::CreateFile::No);
    ASSERT_TRUE(copy);
    // Continues the same writer, so the new change follows the five earlier ones in its history.
    const persist::RecordChanges later{record.id, changes_of(writer, 5, 1)};
    ASSERT_TRUE((*copy)->append_changes(std::span(&later, 1)));
    const auto pushed = (*copy)->meta_integer(persist::kChangesPushedKey);
    ASSERT_TRUE(pushed);
    const auto unsent = (*copy)->rows_after(*pushed, 100);
    ASSERT_TRUE(unsent);
    // Exactly one row must be above the mark. Zero would mean the new row was numbered at or below
    // what was already sent.
    ASSERT_EQ(unsent->size(), 1u) << "sent up to row " << *pushed;
    EXPECT_EQ(unsent->front().change.hash, later.changes.front().hash);
}

// A repair replaces the file under writers that have it open (another window
// of the same room): their next writes must reach the repaired room, not the
// damaged copy set aside.
TEST(RoomRepair, AWriterThatHadTheRoomOpenWritesToTheRepairedRoom) {
    store_test::TempDir dir;
    const fs::path room_path = dir.path() / "room.sqlite";
    const auto record = store_test::review_record("/docs/a.pdf");
    crdt::Document writer;
    {
        auto room = persist::SqliteBackend::open(room_path, persist::CreateFile::Yes);
        ASSERT_TRUE(room);
        ASSERT_TRUE((*room)->ensure_record(record));
        const persist::RecordChanges batch{record.id, changes_of(writer, 0, 5)};
        ASSERT_TRUE((*room)->append_changes(std::span(&batch, 1)));
    }
    damage_change_index(room_path);
    // Opened before the damage is noticed, as a window that was already running.
    auto other_window = persist::SqliteBackend::open(room_path, persist::CreateFile::No);
    ASSERT_TRUE(other_window);
    // Opening through open_room_file runs the repair that replaces the file.
    auto repairing = persist::open_room_file(room_path, persist::CreateFile::No);
    ASSERT_TRUE(repairing) << repairing.error().message;
    ASSERT_TRUE(repairing->records->take_notice());

    const persist::RecordChanges later{record.id, changes_of(writer, 5, 1)};
    // Written through the handle opened before the repair; a fresh reader must see it in the
    // repaired file.
    ASSERT_TRUE((*other_window)->append_changes(std::span(&later, 1)));
    auto reader = persist::SqliteBackend::open(room_path, persist::CreateFile::No);
    ASSERT_TRUE(reader);
    auto tail = (*reader)->read_log(record.id, 0);
    ASSERT_TRUE(tail);
    auto document = persist::load_record_document(std::move(*tail), crdt::Document().actor_id());
    ASSERT_TRUE(document);
    // 6 is the five original keys plus the one written through the old handle.
    EXPECT_EQ(document->keys(crdt::kRoot).size(), 6u);

    // And it reads what others write to the repaired room.
    ASSERT_TRUE(repairing->records->switch_to(record));
    ASSERT_TRUE(repairing->records->document().put(crdt::kRoot, "from-repairer", true));
    repairing->records->push();
    ASSERT_TRUE(repairing->autosave->flush());
    // The old handle must also read what the repairer wrote, so it shares the repaired file.
    auto seen = (*other_window)->read_log(record.id, 0);
    ASSERT_TRUE(seen);
    auto other_document = persist::load_record_document(std::move(*seen), crdt::Document().actor_id());
    ASSERT_TRUE(other_document);
    EXPECT_TRUE(other_document->get(crdt::kRoot, "from-repairer").has_value());
}

}  // namespace
