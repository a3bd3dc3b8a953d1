#pragma once
// How the worker reaches the content-addressed blob store for one client:
// imported files are stored by content hash and fetched back when a page plan
// needs them. The application fills these from its room's blob store; each
// function is called on the worker thread, so it must be safe there.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace vdoc::blobstore {
class BlobStore;
}

namespace pdf_viewer::engine {

struct BlobAccess {
    // Stores bytes and answers their content hash (64 lower-case hex digits).
    std::function<base::Result<std::string>(const std::vector<std::uint8_t>&)> put;
    // The bytes stored under a hash, if present.
    std::function<std::optional<std::vector<std::uint8_t>>(const std::string&)> get;
    // Whether `bytes` really hash to `hash`.
    std::function<bool(const std::string&, const std::vector<std::uint8_t>&)> verify;
    // Whether the store holds a blob under `hash`.
    std::function<bool(const std::string&)> contains;
};

// Access through the room's blob store, which is safe to call from the
// worker thread. The store is kept alive by the returned functions.
BlobAccess blob_access_from(std::shared_ptr<vdoc::blobstore::BlobStore> store);

}  // namespace pdf_viewer::engine
