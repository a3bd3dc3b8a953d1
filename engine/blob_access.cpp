/*
 * Adapts a shared blob store into the BlobAccess function table; each capturing lambda holds its
 * own copy of the shared_ptr, so the store lives as long as any of them.
 */
#include "engine/blob_access.h"

#include "platform/store/blob_store.h"

namespace pdf_viewer::engine {

BlobAccess blob_access_from(std::shared_ptr<vdoc::blobstore::BlobStore> store) {
    using vdoc::blobstore::BlobStore;
    return {
        .put = [store](const std::vector<std::uint8_t>& bytes) { return store->put(bytes); },
        .get = [store](const std::string& hash) { return store->get(hash); },
        .verify = [](const std::string& hash, const std::vector<std::uint8_t>& bytes) {
            return BlobStore::verify(hash, bytes);
        },
        .contains = [store](const std::string& hash) {
            // Only the present state counts; any other state reads as not contained.
            return store->state(hash) == vdoc::blobstore::kPresent;
        },
    };
}

}  // namespace pdf_viewer::engine
