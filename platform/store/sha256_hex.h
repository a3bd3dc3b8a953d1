#pragma once
// Lower-case hex SHA-256, the content address of blobs and the basis of
// derived record ids. Thread: any.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace persist {

std::string sha256_hex(std::span<const std::uint8_t> bytes);
std::string sha256_hex(std::string_view text);

// True for exactly 64 lower-case hex digits.
bool is_sha256_hex(std::string_view text);

}  // namespace persist
