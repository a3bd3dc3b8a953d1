#include "platform/store/blob_store.h"

#include <spdlog/spdlog.h>

#include "platform/store/memory_backend.h"
#include "platform/store/sha256_hex.h"

namespace vdoc::blobstore {

BlobStore::BlobStore(std::shared_ptr<persist::RoomBackend> backend) : m_backend(std::move(backend)) {}

std::shared_ptr<BlobStore> BlobStore::in_memory() {
    return std::make_shared<BlobStore>(std::make_shared<persist::MemoryBackend>());
}

base::Result<std::string> BlobStore::put(std::span<const std::uint8_t> bytes) {
    std::string hash = persist::sha256_hex(bytes);
    auto stored = m_backend->put_blob(hash, bytes);
    if (!stored) return std::unexpected(base::prefixed(std::move(stored.error()), "storing blob"));
    return hash;
}

std::optional<std::vector<std::uint8_t>> BlobStore::get(std::string_view hash) {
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

std::uint8_t BlobStore::state(std::string_view hash) {
    if (!persist::is_sha256_hex(hash)) return kAbsent;
    auto present = m_backend->has_blob(hash);
    if (!present) {
        spdlog::warn("checking blob {}: {}", hash, present.error().message);
        return kAbsent;
    }
    return *present ? kPresent : kAbsent;
}

}  // namespace vdoc::blobstore
