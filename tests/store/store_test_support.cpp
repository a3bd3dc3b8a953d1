#include "tests/store/store_test_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/store/sha256_hex.h"

namespace store_test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pv-store-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) m_path = made;
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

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

record::RecordDescriptor review_record(const std::string& pdf_path) {
    const std::string key = "file:" + record::normalise(pdf_path);
    return record::RecordDescriptor{record::RecordId::derived("annotations", key), "annotation-set", key,
                                    record::RecordId::derived("file", key), "marks-up", {}};
}

}  // namespace store_test
