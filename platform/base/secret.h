#pragma once
// Text that must not outlive its use, such as a password: its bytes are
// overwritten when it is destroyed, wiped or moved from, so a moved copy
// does not leave the text behind in the source's small-string buffer.
// Copies are deep and wipe themselves in turn. Nothing here logs or prints it.

#include <string.h>

#include <string>
#include <string_view>
#include <utility>

namespace base {

class Secret {
public:
    Secret() = default;
    explicit Secret(std::string_view text) : m_text(text) {}
    Secret(const Secret& other) : m_text(other.m_text) {}
    Secret(Secret&& other) noexcept : m_text(other.m_text) { other.wipe(); }
    Secret& operator=(const Secret& other) {
        if (this != &other) {
            wipe();
            m_text = other.m_text;
        }
        return *this;
    }
    Secret& operator=(Secret&& other) noexcept {
        if (this != &other) {
            wipe();
            m_text = other.m_text;
            other.wipe();
        }
        return *this;
    }
    ~Secret() { wipe(); }

    std::string_view view() const { return m_text; }
    // NUL-terminated, for C interfaces.
    const char* c_str() const { return m_text.c_str(); }
    bool empty() const { return m_text.empty(); }

    // Overwrites every byte the text's buffer holds, then empties it.
    void wipe() noexcept {
        m_text.resize(m_text.capacity());
        explicit_bzero(m_text.data(), m_text.size());
        m_text.clear();
    }

    // Two secrets are equal when their texts are (for tests and tickets).
    bool operator==(const Secret& other) const { return m_text == other.m_text; }

private:
    std::string m_text;
};

}  // namespace base
