#include "actions/review_record.h"

namespace pdf_viewer::actions {

std::string review_file_key(const std::filesystem::path& path) {
    return std::string(kFileKeyPrefix) + record::normalise(path);
}

record::RecordId annotation_record_id(const std::filesystem::path& path) {
    return record::RecordId::derived(kAnnotationRecordKind, review_file_key(path));
}

}  // namespace pdf_viewer::actions
