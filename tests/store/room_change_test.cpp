// How an idle window learns that its room changed, and how it asks whether
// imported content is present without touching the room.

#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "platform/store/blob_store.h"
#include "platform/store/memory_backend.h"
#include "platform/store/open_room.h"
#include "platform/store/sqlite_backend.h"
#include "tests/store/store_test_support.h"
#include "tests/wait_until.h"

namespace {

using namespace std::chrono_literals;
using store_test::review_record;

bool readable_within(int fd, std::chrono::milliseconds wait) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(wait.count())) == 1;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

class RoomChangeTest : public ::testing::Test {
protected:
    persist::OpenedRoom open() {
        auto room = persist::open_room_file(m_dir.path() / "room.sqlite", persist::CreateFile::Yes);
        EXPECT_TRUE(room) << room.error().message;
        return std::move(*room);
    }
    store_test::TempDir m_dir;
};

TEST_F(RoomChangeTest, AnotherWriterWakesTheIdleSetAndNothingElseDoes) {
    const auto doc = review_record("/docs/shared.pdf");
    auto idle = open();
    auto writer = open();
    ASSERT_TRUE(idle.records->switch_to(doc));
    ASSERT_TRUE(writer.records->switch_to(doc));
    ASSERT_TRUE(writer.autosave->flush());
    const int fd = idle.records->change_fd();
    ASSERT_GE(fd, 0);
    // Idle: the writers' periodic housekeeping (a checkpoint once a second
    // while their logs hold frames) may wake the watch, but no wake asks for
    // a frame while nobody writes, and the wakes die down.
    ASSERT_TRUE(idle.records->pull());
    idle.records->take_room_change();
    const bool fell_quiet = pdf_viewer::testing::wait_until(
        [&] {
            if (!readable_within(fd, 1500ms)) return true;
            EXPECT_FALSE(idle.records->take_room_change()) << "a wake asked for a frame while nobody wrote";
            return false;
        },
        pdf_viewer::testing::kGenerousDeadline, 0ms);
    EXPECT_TRUE(fell_quiet) << "the watch kept waking an idle set";

    ASSERT_TRUE(writer.records->document().put(crdt::kRoot, "title", std::string("from the writer")));
    writer.records->push();
    ASSERT_TRUE(writer.autosave->flush());
    // The write wakes the watch and asks for a frame; housekeeping wakes may come first.
    EXPECT_TRUE(pdf_viewer::testing::wait_until(
        [&] { return readable_within(fd, 200ms) && idle.records->take_room_change(); }, pdf_viewer::testing::kGenerousDeadline,
        0ms))
        << "the other writer's change never woke the idle set";
    ASSERT_TRUE(idle.records->pull());
    EXPECT_TRUE(idle.records->document().get(crdt::kRoot, "title"));
    // Once pulled, a spurious wake asks for no frame.
    EXPECT_FALSE(idle.records->take_room_change());
}

TEST_F(RoomChangeTest, BlobsStoredByAnotherWriterArePresentAfterThePull) {
    auto reader = open();
    auto importer = open();
    auto early = importer.blobs->put(bytes_of("stored before the reader opened"));
    ASSERT_TRUE(early);
    auto late_reader = open();
    EXPECT_EQ(late_reader.blobs->state(*early), vdoc::blobstore::kPresent) << "filled at open";

    auto hash = importer.blobs->put(bytes_of("imported page"));
    ASSERT_TRUE(hash);
    EXPECT_EQ(importer.blobs->state(*hash), vdoc::blobstore::kPresent) << "known at once to the store that put it";
    EXPECT_EQ(reader.blobs->state(*hash), vdoc::blobstore::kAbsent) << "not yet pulled";
    ASSERT_TRUE(reader.records->pull());
    EXPECT_EQ(reader.blobs->state(*hash), vdoc::blobstore::kPresent);
    EXPECT_EQ(reader.blobs->state("not a hash"), vdoc::blobstore::kAbsent);
}

// A room whose blob reads wait until released, as a large read by the PDF
// worker does; everything else is kept in memory.
class SlowBlobBackend final : public persist::RoomBackend {
public:
    std::string description() const override { return "slow"; }
    base::Status ensure_record(const record::RecordDescriptor& d) override { return m_inner.ensure_record(d); }
    base::Result<std::vector<persist::RecordInfo>> records() override { return m_inner.records(); }
    base::Status append_changes(std::span<const persist::RecordChanges> b) override { return m_inner.append_changes(b); }
    base::Result<persist::LogTail> read_log(const record::RecordId& id, persist::RowId after) override {
        return m_inner.read_log(id, after);
    }
    base::Result<std::uint64_t> data_version() override { return m_inner.data_version(); }
    base::Status replace_log_prefix(const record::RecordId& id, const persist::Snapshot& s) override {
        return m_inner.replace_log_prefix(id, s);
    }
    base::Status put_blob(std::string_view hash, std::span<const std::uint8_t> bytes) override {
        return m_inner.put_blob(hash, bytes);
    }
    base::Result<std::optional<crdt::Bytes>> get_blob(std::string_view hash) override {
        wait_released();
        return m_inner.get_blob(hash);
    }
    base::Result<bool> has_blob(std::string_view hash) override {
        wait_released();
        return m_inner.has_blob(hash);
    }
    base::Result<persist::BlobList> blob_hashes_after(std::int64_t after) override {
        return m_inner.blob_hashes_after(after);
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    void wait_released() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_released; });
    }
    persist::MemoryBackend m_inner;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
};

TEST(BlobPresence, AnswersWhileTheWorkerWaitsOnABlobRead) {
    auto backend = std::make_shared<SlowBlobBackend>();
    vdoc::blobstore::BlobStore store(backend);
    auto hash = store.put(bytes_of("imported page"));
    ASSERT_TRUE(hash);
    auto worker = std::async(std::launch::async, [&] { return store.get(*hash); });
    auto asked = std::async(std::launch::async, [&] { return store.state(*hash); });
    // Answered at once; the deadline only ends the test when state() would wait for the read.
    ASSERT_EQ(asked.wait_for(pdf_viewer::testing::kGenerousDeadline), std::future_status::ready)
        << "state() waited for the blob read";
    EXPECT_EQ(asked.get(), vdoc::blobstore::kPresent);
    backend->release();
    EXPECT_EQ(worker.get(), bytes_of("imported page"));
}

}  // namespace
