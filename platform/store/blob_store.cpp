/*
 * Stores blobs through the room backend under the SHA-256 hex of their bytes, and keeps a set of
 * known hashes so state() answers without a room call. The set grows from put() and from
 * refresh(), which reads only the hashes listed after the position it last reached. Room calls run
 * outside the mutex, which guards only the set and that position.
 */
#include "platform/store/blob_store.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "platform/store/memory_backend.h"
#include "platform/store/sha256_hex.h"

namespace vdoc::blobstore {

BlobStore::BlobStore(std::shared_ptr<persist::RoomBackend> backend) : m_backend(std::move(backend)) { refresh(); }

std::shared_ptr<BlobStore> BlobStore::in_memory() {
    return std::make_shared<BlobStore>(std::make_shared<persist::MemoryBackend>());
}

base::Result<std::string> BlobStore::put(std::span<const std::uint8_t> bytes) {
    std::string hash = persist::sha256_hex(bytes);
    auto stored = m_backend->put_blob(hash, bytes);
    if (!stored) return std::unexpected(base::prefixed(std::move(stored.error()), "storing blob"));
    remember(hash);
    return hash;
}

std::optional<std::vector<std::uint8_t>> BlobStore::get(std::string_view hash) {
    // A malformed hash is rejected before any room call; an unknown one reaches the backend, whose
    // empty optional is returned as nothing, without a log line.
    if (!persist::is_sha256_hex(hash)) return std::nullopt;
    auto bytes = m_backend->get_blob(hash);
    if (!bytes) {
        spdlog::warn("reading blob {}: {}", hash, bytes.error().message);
        return std::nullopt;
    }
    return std::move(*bytes);
}

bool BlobStore::verify(std::string_view hash, std::span<const std::uint8_t> bytes) {
    return persist::is_sha256_hex(hash) && persist::sha256_hex(bytes) == hash;
}

std::uint8_t BlobStore::state(std::string_view hash) const {
    std::lock_guard lock(m_mutex);
    return m_present.find(hash) != m_present.end() ? kPresent : kAbsent;
}

void BlobStore::refresh() {
    std::int64_t after = 0;
    {
        std::lock_guard lock(m_mutex);
        after = m_listed;
    }
    auto listed = m_backend->blob_hashes_after(after);
    if (!listed) {
        spdlog::warn("listing the room's blobs: {}", listed.error().message);
        return;
    }
    std::lock_guard lock(m_mutex);
    for (auto& hash : listed->hashes) m_present.insert(std::move(hash));
    // max keeps the position from moving back when two refreshes overlap and the one that read
    // less finishes last.
    m_listed = std::max(m_listed, listed->last);
}

void BlobStore::remember(std::string hash) {
    std::lock_guard lock(m_mutex);
    m_present.insert(std::move(hash));
}

}  // namespace vdoc::blobstore
