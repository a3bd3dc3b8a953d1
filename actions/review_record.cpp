/*
 * Derives the identity of a review record, for an opened file or for the built-in sample. Both go
 * through descriptor_for_key. As a result, a file's descriptor id is the same one
 * annotation_record_id derives, and its related file record is derived from the same key under the
 * "file" kind.
 */
#include "actions/review_record.h"

#include "document/genesis.h"

namespace pdf_viewer::actions {

std::string review_file_key(const std::filesystem::path& path) {
    // The key depends only on the normalised path, so two spellings of one path give one key.
    return std::string(kFileKeyPrefix) + record::normalise(path);
}

record::RecordId annotation_record_id(const std::filesystem::path& path) {
    return record::RecordId::derived(kAnnotationRecordKind, review_file_key(path));
}

namespace {

// The id and the related id are derived from the same key under different kinds. They therefore
// differ from each other, yet every process computes them alike.
record::RecordDescriptor descriptor_for_key(const std::string& key) {
    return record::RecordDescriptor{
        .id = record::RecordId::derived(kAnnotationRecordKind, key),
        .kind = std::string(kAnnotationSetKind),
        .key = key,
        .related = record::RecordId::derived(kFileRecordKind, key),
        .relation = std::string(kMarksUpRelation),
        .genesis = document::review_genesis(),
    };
}

}  // namespace

record::RecordDescriptor review_record_descriptor(const std::filesystem::path& path) {
    return descriptor_for_key(review_file_key(path));
}

// The file name is used as given, with no normalisation, so the key does not depend on where the
// sample lives.
record::RecordDescriptor sample_record_descriptor(std::string_view file_name) {
    return descriptor_for_key(std::string(kSampleKeyPrefix) + std::string(file_name));
}

}  // namespace pdf_viewer::actions
