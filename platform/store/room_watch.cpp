/*
 * Builds one descriptor that wakes an idle window: an epoll set over an inotify watch on the
 * room's folder and an eventfd. for_file opens inotify, watches the folder and hands the
 * descriptor to assemble, which adds the eventfd and the epoll set and takes ownership of all
 * three, closing them on any failure; signals_only passes -1 instead. signal() bumps the eventfd
 * from any thread. The UI thread waits on fd() and then calls drain(), which empties both sources
 * and reports whether anything concerned the room file, its "-wal" file, or a lost event queue.
 */
#include "platform/store/room_watch.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace persist {

namespace {

// Writes, closes after writing, new files and files renamed into the folder all count, so a copy
// moved into the room's name is seen too.
constexpr std::uint32_t kWatchedEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO;
constexpr std::string_view kWalSuffix = "-wal";

base::Error os_error(std::string_view what) {
    return base::Error{base::ErrorKind::Io, fmt::format("{}: {}", what, std::strerror(errno))};
}

void close_fd(int fd) {
    if (fd >= 0) ::close(fd);
}

base::Status add_to_epoll(int epoll, int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) != 0) return std::unexpected(os_error("watching the room"));
    return {};
}

}  // namespace

base::Result<std::shared_ptr<RoomWatch>> RoomWatch::assemble(int inotify, std::string file_name) {
    const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    const int event = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // inotify is closed along with the others because assemble owns it from the moment it is
    // called, even when it fails.
    auto cleanup = [&] {
        close_fd(epoll);
        close_fd(event);
        close_fd(inotify);
    };
    if (epoll < 0 || event < 0) {
        auto error = os_error("watching the room");
        cleanup();
        return std::unexpected(std::move(error));
    }
    // signals_only passes -1, which is skipped, so only the eventfd is in its set.
    for (int fd : {inotify, event}) {
        if (fd < 0) continue;
        if (auto added = add_to_epoll(epoll, fd); !added) {
            cleanup();
            return std::unexpected(std::move(added.error()));
        }
    }
    // The constructor is private, so std::make_shared cannot reach it.
    return std::shared_ptr<RoomWatch>(new RoomWatch(epoll, inotify, event, std::move(file_name)));
}

RoomWatch::RoomWatch(int epoll, int inotify, int event, std::string file_name)
    : m_epoll(epoll), m_inotify(inotify), m_event(event), m_file_name(std::move(file_name)) {}

RoomWatch::~RoomWatch() {
    close_fd(m_epoll);
    close_fd(m_inotify);
    close_fd(m_event);
}

base::Result<std::shared_ptr<RoomWatch>> RoomWatch::for_file(const std::filesystem::path& room_file) {
    const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify < 0) return std::unexpected(os_error("watching the room"));
    // The folder, not the files: SQLite may create the log file later.
    const std::filesystem::path folder = room_file.has_parent_path() ? room_file.parent_path() : ".";
    if (::inotify_add_watch(inotify, folder.c_str(), kWatchedEvents) < 0) {
        auto error = os_error(fmt::format("watching {}", folder.string()));
        ::close(inotify);
        return std::unexpected(std::move(error));
    }
    return assemble(inotify, room_file.filename().string());
}

base::Result<std::shared_ptr<RoomWatch>> RoomWatch::signals_only() {
    return assemble(-1, {});
}

// The eventfd adds each write to its counter, so several signals before one drain stay a single
// readable state.
void RoomWatch::signal() {
    const std::uint64_t one = 1;
    (void)!::write(m_event, &one, sizeof one);
}

bool RoomWatch::drain() {
    bool woke = false;
    std::uint64_t count = 0;
    // Reading an eventfd returns its counter and resets it to zero; with EFD_NONBLOCK the read
    // fails when nothing signalled, and woke stays false.
    if (::read(m_event, &count, sizeof count) == sizeof count) woke = true;
    if (m_inotify < 0) return woke;
    // Aligned so the first inotify_event header read from the buffer is properly placed.
    alignas(inotify_event) std::array<char, 4096> buffer;
    while (true) {
        // The descriptor is non-blocking, so the loop reads until the queue is empty; epoll then
        // stops reporting it readable.
        const ssize_t n = ::read(m_inotify, buffer.data(), buffer.size());
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            // len is 0 for events about the watched folder itself; otherwise name is a
            // null-terminated string inside the len bytes.
            const std::string_view name = event->len > 0 ? std::string_view(event->name) : std::string_view();
            // For a room named "review.db", both "review.db" and "review.db-wal" match, but
            // "review.db-shm" and "review.db.repair" do not.
            if (name == m_file_name || (name.starts_with(m_file_name) && name.substr(m_file_name.size()) == kWalSuffix))
                woke = true;
            // An overflow means events were dropped and any of them might have been the room's, so
            // it counts as a wake.
            if (event->mask & IN_Q_OVERFLOW) woke = true;
            // Each record is a fixed header followed by len bytes of name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return woke;
}

}  // namespace persist
