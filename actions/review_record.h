#pragma once
// The identity of a file's review: the key "file:" + the normalised absolute
// path, and the annotation-set record derived from it. Collaborators who open
// the same path derive the same record and so share one review.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/store/record_id.h"

namespace pdf_viewer::actions {

inline constexpr std::string_view kFileKeyPrefix = "file:";
inline constexpr std::string_view kSampleKeyPrefix = "sample:";
inline constexpr std::string_view kAnnotationRecordKind = "annotations";
inline constexpr std::string_view kAnnotationSetKind = "annotation-set";
inline constexpr std::string_view kFileRecordKind = "file";
inline constexpr std::string_view kMarksUpRelation = "marks-up";

// "file:/abs/dir/doc.pdf"; a relative path is joined to the working directory.
std::string review_file_key(const std::filesystem::path& path);
record::RecordId annotation_record_id(const std::filesystem::path& path);
// The file's "annotation-set" record, related to the file's record by "marks-up".
record::RecordDescriptor review_record_descriptor(const std::filesystem::path& path);
// The built-in sample's review, "sample:{file name}": the same in every
// process, so the sample's demo review is seeded once per room.
record::RecordDescriptor sample_record_descriptor(std::string_view file_name);

}  // namespace pdf_viewer::actions
