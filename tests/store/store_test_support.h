#pragma once
// Shared helpers of the store tests: temporary folders, environment
// overrides and file digests.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/store/record_id.h"

namespace store_test {

// A fresh folder under the system temp folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Sets an environment variable for the scope, restoring the old value.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value);
    ~ScopedEnv();

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// SHA-256 hex of a file's bytes, or "" when it cannot be read.
std::string file_digest(const std::filesystem::path& path);

// Fills 1-based page `page` of an SQLite file with noise; false when it cannot be written.
bool overwrite_page(const std::filesystem::path& room, std::int64_t page, std::int64_t page_size);

// Overwrites the first page of the room's index of change rows with noise,
// as a failing disk would: the rows stay readable, the room needs repair.
// False when the room has no such index.
bool damage_change_index(const std::filesystem::path& room);

// The review record of a test file, as the application names it.
record::RecordDescriptor review_record(const std::string& pdf_path);

}  // namespace store_test
