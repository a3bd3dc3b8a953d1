#pragma once
// Forward declarations of the store's types, for headers that only pass
// them around.

namespace record {
struct RecordId;
struct RecordDescriptor;
}  // namespace record

namespace persist {
class Autosave;
class RecordSet;
class RoomBackend;
struct OpenedRoom;
}  // namespace persist

namespace vdoc::blobstore {
class BlobStore;
}  // namespace vdoc::blobstore
