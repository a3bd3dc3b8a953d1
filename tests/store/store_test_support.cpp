/*
 * Provides the store tests' helpers: a temporary folder removed with its contents, an environment
 * override undone on destruction, a file's SHA-256 hex digest, and in-place damage to an SQLite
 * file. damage_change_index reads the first page of the changes_by_record index through dbstat and
 * the database page size. It closes its connection, then hands both to overwrite_page.
 */
#include "tests/store/store_test_support.h"

#include <sqlite3.h>

#include <cstdlib>
#include <random>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/store/sha256_hex.h"

namespace store_test {

// mkdtemp replaces the trailing XXXXXX in place, so the pattern is a mutable string; on failure
// m_path stays empty and the destructor removes nothing.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pv-store-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) m_path = made;
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

// The old value is read before setenv or unsetenv changes it. A variable that was absent is kept
// as nullopt and unset again in the destructor, not restored as an empty string.
ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    if (m_old) {
        ::setenv(m_name.c_str(), m_old->c_str(), 1);
    } else {
        ::unsetenv(m_name.c_str());
    }
}

std::string file_digest(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return persist::sha256_hex(bytes);
}

bool overwrite_page(const std::filesystem::path& room, std::int64_t page, std::int64_t page_size) {
    // A fixed seed gives the same noise on every run, so the damage is repeatable.
    std::mt19937 random(7);
    std::string noise(static_cast<std::size_t>(page_size), '\0');
    for (auto& c : noise) c = static_cast<char>(random());
    std::fstream file(room, std::ios::in | std::ios::out | std::ios::binary);
    // Pages are numbered from 1: page 3 with 4096-byte pages starts at byte 8192.
    file.seekp((page - 1) * page_size);
    file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    return static_cast<bool>(file);
}

bool damage_change_index(const std::filesystem::path& room) {
    sqlite3* db = nullptr;
    sqlite3_open(room.c_str(), &db);
    std::int64_t page = 0, page_size = 0;
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT min(pageno) FROM dbstat WHERE name = 'changes_by_record'", -1, &query, nullptr);
    if (sqlite3_step(query) == SQLITE_ROW) page = sqlite3_column_int64(query, 0);
    sqlite3_finalize(query);
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &query, nullptr);
    if (sqlite3_step(query) == SQLITE_ROW) page_size = sqlite3_column_int64(query, 0);
    sqlite3_finalize(query);
    sqlite3_close(db);
    if (page <= 0 || page_size <= 0) return false;
    return overwrite_page(room, page, page_size);
}

record::RecordDescriptor review_record(const std::string& pdf_path) {
    const std::string key = "file:" + record::normalise(pdf_path);
    return record::RecordDescriptor{record::RecordId::derived("annotations", key), "annotation-set", key,
                                    record::RecordId::derived("file", key), "marks-up", {}};
}

}  // namespace store_test
