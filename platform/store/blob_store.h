#pragma once
// Content-addressed blobs (imported PDFs and images), keyed by the lower-case
// SHA-256 hex of their bytes and kept in the room's blob table, or in memory
// for an in-memory room.
// Thread: any. The UI thread asks state(); the PDF worker calls get() and
// verify(); the import path calls put().

#include <cstdint>
#include <memory>
#include <optional>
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
    // Shares the backend with the room that owns it.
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

    // kPresent when the blob is stored, else kAbsent.
    std::uint8_t state(std::string_view hash);

private:
    std::shared_ptr<persist::RoomBackend> m_backend;
};

}  // namespace vdoc::blobstore
