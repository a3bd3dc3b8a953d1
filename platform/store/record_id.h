#pragma once
// Record identities. A record is named by a kind ("annotations", "file") and
// a key ("file:/home/ana/report.pdf"); its identity is derived from both, so
// every process and collaborator derives the same identity for the same file.

#include <compare>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crdt/document.h"

namespace record {

struct RecordId {
    std::string value;  // stable text form, safe for file names and SQL keys
    auto operator<=>(const RecordId&) const = default;

    static RecordId derived(std::string_view kind, std::string_view key);
};

// What a record is, for creating it on first use.
struct RecordDescriptor {
    RecordId id;
    std::string kind;                      // "annotation-set"
    std::string key;                       // "file:/abs/path.pdf"
    std::optional<RecordId> related;       // the record this one refers to
    std::string relation;                  // "marks-up"
    // The changes every copy of a new record starts from, identical in every
    // process: objects all writers need (a review's root lists) are created
    // once here, so two writers who create the record at the same moment do
    // not each create their own and lose the other's contents in the merge.
    std::vector<crdt::Change> genesis;
};

// Lexical normalisation of an absolute path: relative paths are joined to the
// working directory first; "." and ".." and repeated separators are resolved
// without touching the file system.
std::string normalise(const std::filesystem::path& path);

}  // namespace record
