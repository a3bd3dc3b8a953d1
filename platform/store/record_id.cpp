#include "platform/store/record_id.h"

#include <string>
#include <system_error>
#include <vector>

#include "platform/store/sha256_hex.h"

namespace record {

namespace {
// 128 bits of the digest: collision-free in practice, and short enough for
// file names and log lines.
constexpr std::size_t kIdHexDigits = 32;
}  // namespace

RecordId RecordId::derived(std::string_view kind, std::string_view key) {
    // The NUL keeps ("ab", "c") and ("a", "bc") apart.
    std::string material;
    material.reserve(kind.size() + 1 + key.size());
    material.append(kind);
    material.push_back('\0');
    material.append(key);
    return RecordId{persist::sha256_hex(material).substr(0, kIdHexDigits)};
}

std::string normalise(const std::filesystem::path& path) {
    std::filesystem::path absolute = path;
    if (!absolute.is_absolute()) {
        std::error_code error;
        std::filesystem::path cwd = std::filesystem::current_path(error);
        // Without a working directory the path is still made absolute from
        // the root, so the result is always an absolute path.
        absolute = (error ? std::filesystem::path("/") : cwd) / path;
    }
    // Resolve "." and ".." by hand: lexically_normal keeps a trailing
    // separator and ".." above the root, and we want neither.
    std::vector<std::string> parts;
    for (const auto& part : absolute.relative_path()) {
        const std::string text = part.string();
        if (text.empty() || text == ".") continue;
        if (text == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(text);
    }
    std::string result;
    for (const auto& part : parts) {
        result.push_back('/');
        result.append(part);
    }
    return result.empty() ? std::string("/") : result;
}

}  // namespace record
