#pragma once
// Content-addressed blobs (imported PDFs and images), keyed by the lower-case
// SHA-256 hex of their bytes and kept in the room's blob table, or in memory
// for an in-memory room.
// Thread: any. The UI thread asks state() and refresh(); the PDF worker calls
// get() and verify(); the import path calls put(). state() answers from a set
// of hashes kept in memory, so it never waits for a blob being read.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace persist {
class RoomBackend;
}

namespace vdoc::blobstore {

inline constexpr std::uint8_t kAbsent = 0;
inline constexpr std::uint8_t kPresent = 1;

class BlobStore {
public:
    // Shares the backend with the room that owns it; reads the hashes the
    // room holds (a failure is logged and the set starts empty).
    explicit BlobStore(std::shared_ptr<persist::RoomBackend> backend);
    // A store of its own in memory.
    static std::shared_ptr<BlobStore> in_memory();

    // Stores the bytes and returns their hash. Storing the same bytes twice
    // keeps one copy. Fails with Io or Refused when the room cannot write
    // (disk full, read-only).
    base::Result<std::string> put(std::span<const std::uint8_t> bytes);

    // The stored bytes, or nothing when the hash is unknown, malformed or the
    // room could not be read (logged).
    std::optional<std::vector<std::uint8_t>> get(std::string_view hash);

    // True when `bytes` hash to `hash`. Callers use content only after this.
    static bool verify(std::string_view hash, std::span<const std::uint8_t> bytes);

    // kPresent when the blob is stored, else kAbsent. Answers from memory:
    // blobs this store put, those the room held at start, and those the last
    // refresh() found.
    std::uint8_t state(std::string_view hash) const;

    // Learns the blobs other writers stored since the last refresh. The
    // record set calls it when the room changed, before it reads new changes,
    // so a change that refers to a blob stored before it finds the blob.
    void refresh();

private:
    void remember(std::string hash);

    std::shared_ptr<persist::RoomBackend> m_backend;
    mutable std::mutex m_mutex;  // guards the two below; never held across a room call
    std::set<std::string, std::less<>> m_present;
    std::int64_t m_listed = 0;   // where the next refresh reads from
};

}  // namespace vdoc::blobstore
