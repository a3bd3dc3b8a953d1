/*
 * Reads a whole file into memory, refusing it when its size on disk already exceeds the limit and
 * again when more than the limit arrives while reading, so a file that grows between stat and read
 * cannot push the buffer past limit + 1 bytes.
 */
#include "engine/read_bounded.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pdf_viewer::engine {

namespace {

base::Error reading_error(const std::filesystem::path& path, base::ErrorKind kind) {
    return base::Error{kind, fmt::format("reading {}", path.string())};
}

// Closes the descriptor on every return path out of read_bounded; a negative value, as from a
// failed open, is never closed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

base::Result<std::vector<std::uint8_t>> read_bounded(const std::filesystem::path& path,
                                                     std::uint64_t limit) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::unexpected(
            reading_error(path, errno == ENOENT ? base::ErrorKind::NotFound : base::ErrorKind::Io));
    // Sizes in messages are shifted down by 20 bits: a 200.5 MiB file against a 128 MiB limit
    // reports 200 and 128.
    auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > limit)
        return base::fail(base::ErrorKind::Refused, "file is {} MiB; PDF Viewer opens files up to {} MiB",
                          size >> 20, limit >> 20);

    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return std::unexpected(reading_error(path, base::ErrorKind::Io));

    // Read up to limit + 1 bytes: one byte more than allowed tells us the file
    // grew after we looked at its size.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    constexpr std::size_t kChunk = 1 << 20;
    while (bytes.size() <= limit) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, limit + 1 - bytes.size()));
        std::size_t old_size = bytes.size();
        bytes.resize(old_size + want);
        ssize_t got = ::read(file.get(), bytes.data() + old_size, want);
        if (got < 0) {
            if (errno == EINTR) {
                // A read interrupted by a signal shrinks the buffer back and retries the same
                // chunk.
                bytes.resize(old_size);
                continue;
            }
            return std::unexpected(reading_error(path, base::ErrorKind::Io));
        }
        bytes.resize(old_size + static_cast<std::size_t>(got));
        // End of file; a file that shrank since stat just yields fewer bytes.
        if (got == 0) break;
    }
    if (bytes.size() > limit)
        return base::fail(base::ErrorKind::Refused, "file grew beyond the {} MiB PDF Viewer open limit",
                          limit >> 20);
    return bytes;
}

}  // namespace pdf_viewer::engine
