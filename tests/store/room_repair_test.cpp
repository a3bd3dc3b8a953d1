// A room file with an overwritten page opens, keeps the damaged copy aside
// and recovers every record whose rows are intact.

#include <sqlite3.h>

#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "platform/store/open_room.h"
#include "tests/store/store_test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kChangesPerRecord = 300;
const char* const kFiles[] = {"/docs/a.pdf", "/docs/b.pdf", "/docs/c.pdf"};

// The pages of the change table's leaves, in file order.
std::vector<std::int64_t> change_leaf_pages(const fs::path& room, std::int64_t& page_size) {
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

void overwrite_page(const fs::path& room, std::int64_t page, std::int64_t page_size) {
    std::mt19937 random(7);
    std::string noise(static_cast<std::size_t>(page_size), '\0');
    for (auto& c : noise) c = static_cast<char>(random());
    std::fstream file(room, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp((page - 1) * page_size);
    file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
}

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
            before.push_back(room->records->document().to_json());
        }
    }
    std::int64_t page_size = 0;
    const auto leaves = change_leaf_pages(room_path, page_size);
    ASSERT_GT(leaves.size(), 20u);
    // A leaf in the middle holds rows of the second review only.
    overwrite_page(room_path, leaves[leaves.size() / 2], page_size);
    const std::string damaged_digest = store_test::file_digest(room_path);

    auto room = persist::open_room_file(room_path, persist::CreateFile::Yes);
    ASSERT_TRUE(room) << room.error().message;
    EXPECT_EQ(room->records->degraded_reason(), std::nullopt);
    const auto notice = room->records->take_notice();
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->find("The review room was damaged and has been repaired"), std::string::npos) << *notice;
    EXPECT_EQ(room->records->take_notice(), std::nullopt) << "told once";
    const auto aside = files_starting(dir.path(), "room.sqlite.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(notice->find(aside[0].filename().string()), std::string::npos) << *notice;
    EXPECT_EQ(store_test::file_digest(aside[0]), damaged_digest) << "the damaged copy is kept as it was";

    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(room->records->switch_to(store_test::review_record(kFiles[i]))) << kFiles[i];
        if (i != 1) {
            EXPECT_EQ(room->records->document().to_json(), before[i]) << kFiles[i];
        }
    }
    ASSERT_TRUE(room->records->switch_to(store_test::review_record(kFiles[1])));
    const auto kept = room->records->document().keys(crdt::kRoot).size();
    EXPECT_GT(kept, 0u) << "the damaged review opens with the changes before the damage";
    EXPECT_LT(kept, static_cast<std::size_t>(kChangesPerRecord));
    // The repaired room takes writes, and opening it again finds nothing to repair.
    ASSERT_TRUE(room->records->document().put(crdt::kRoot, "after", true));
    room->records->push();
    ASSERT_TRUE(room->autosave->flush());
    room = {};
    auto again = persist::open_room_file(room_path, persist::CreateFile::No);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->records->take_notice(), std::nullopt);
}

}  // namespace
