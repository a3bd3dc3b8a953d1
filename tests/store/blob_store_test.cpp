/*
 * Checks the content-addressed blob store, both on a SQLite room file and in memory. put returns
 * the content hash as lowercase hex and keeps one copy per hash; get and state answer only for
 * exact hashes. Threads may put and read at the same time. verify checks bytes against a hash on
 * its own, and a put into a room that another connection has locked must come back as a Busy error
 * value.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "platform/store/blob_store.h"
#include "platform/store/sha256_hex.h"
#include "platform/store/sqlite_backend.h"
#include "tests/store/store_test_support.h"

namespace {

using vdoc::blobstore::BlobStore;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Every test runs on a room file and on memory.
class BlobStoreTest : public ::testing::TestWithParam<bool> {
protected:
    // The parameter picks the backend: true opens a SQLite file in the temporary directory, false
    // an in-memory store.
    void SetUp() override {
        if (GetParam()) {
            auto backend = persist::SqliteBackend::open(m_dir.path() / "room.sqlite", persist::CreateFile::Yes);
            ASSERT_TRUE(backend) << backend.error().message;
            m_store = std::make_shared<BlobStore>(*backend);
        } else {
            m_store = BlobStore::in_memory();
        }
    }
    // Members are destroyed in reverse order, so the store is released before the directory.
    store_test::TempDir m_dir;
    std::shared_ptr<BlobStore> m_store;
};

TEST_P(BlobStoreTest, PutReturnsTheContentHashAndGetReturnsTheBytes) {
    const auto bytes = bytes_of("abc");
    auto hash = m_store->put(bytes);
    ASSERT_TRUE(hash) << hash.error().message;
    EXPECT_EQ(*hash, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(m_store->get(*hash), bytes);
    EXPECT_EQ(m_store->state(*hash), vdoc::blobstore::kPresent);
    // Storing again keeps one copy under the same hash.
    EXPECT_EQ(m_store->put(bytes), *hash);

    // Empty input is stored too, and reads back as an empty vector rather than nullopt.
    auto empty = m_store->put({});
    ASSERT_TRUE(empty);
    EXPECT_EQ(m_store->get(*empty), std::vector<std::uint8_t>{});
}

TEST_P(BlobStoreTest, UnknownAndMalformedHashesAreAbsent) {
    const std::string unknown = persist::sha256_hex(std::string_view("never stored"));
    // The uppercase hex of a stored hash, non-hex text, wrong lengths and SQL text must all read
    // as absent rather than fail.
    const std::string cases[] = {unknown, "", "ABC", std::string(64, 'G'),
                                 "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
                                 "'; DROP TABLE blobs; --"};
    for (const auto& hash : cases) {
        EXPECT_EQ(m_store->get(hash), std::nullopt) << hash;
        EXPECT_EQ(m_store->state(hash), vdoc::blobstore::kAbsent) << hash;
    }
}

TEST_P(BlobStoreTest, ConcurrentPutsAndReadsFromSeveralThreads) {
    constexpr int kThreads = 4;
    constexpr int kBlobsPerThread = 25;
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so the counters need no lock.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kBlobsPerThread; ++i) {
                // Every thread also stores blob 0 of thread 0, so puts collide.
                const auto bytes = bytes_of(fmt::format("blob {} of {} {}", i, t, std::string(1000, 'x')));
                const auto shared = bytes_of("shared");
                auto hash = m_store->put(bytes);
                // Every iteration of every thread also stores the same "shared" bytes, so 100 puts
                // race on one hash.
                auto shared_hash = m_store->put(shared);
                if (!hash || !shared_hash || m_store->get(*hash) != bytes || !BlobStore::verify(*hash, bytes) ||
                    m_store->state(*shared_hash) != vdoc::blobstore::kPresent)
                    ++failures[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

INSTANTIATE_TEST_SUITE_P(Backends, BlobStoreTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Sqlite" : "Memory"; });

TEST(BlobVerify, AcceptsOnlyTheBytesOfTheHash) {
    const auto bytes = bytes_of("imported page");
    const std::string hash = persist::sha256_hex(bytes);
    auto flipped = bytes;
    // Flipping the lowest bit of one byte is enough to fail verification.
    flipped[3] ^= 0x01;
    auto truncated = bytes;
    truncated.pop_back();
    std::string upper = hash;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    EXPECT_TRUE(BlobStore::verify(hash, bytes));
    EXPECT_FALSE(BlobStore::verify(hash, flipped));
    EXPECT_FALSE(BlobStore::verify(hash, truncated));
    EXPECT_FALSE(BlobStore::verify(hash, {}));
    // verify compares the hash text exactly: uppercase or half-length forms of a correct hash
    // fail.
    EXPECT_FALSE(BlobStore::verify(upper, bytes));
    EXPECT_FALSE(BlobStore::verify(hash.substr(0, 32), bytes));
}

TEST(BlobStoreRefusal, LockedRoomRefusesAPutAsAnErrorValue) {
    store_test::TempDir dir;
    auto backend = persist::SqliteBackend::open(dir.path() / "room.sqlite", persist::CreateFile::Yes, 100);
    ASSERT_TRUE(backend);
    BlobStore store(*backend);
    // Another connection holds the write lock for longer than the writer
    // waits; the put must come back as an error, not hang or crash.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / "room.sqlite").c_str(), &holder), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once and holds it until ROLLBACK.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto put = store.put(bytes_of("x"));
    // The lock is released before any assertion, so a failing ASSERT cannot return while the other
    // connection still holds it.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    ASSERT_FALSE(put);
    EXPECT_EQ(put.error().kind, base::ErrorKind::Busy);
    EXPECT_FALSE(put.error().message.empty());
}

}  // namespace
