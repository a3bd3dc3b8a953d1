#pragma once
// Tells an idle window that its room changed without polling: a file
// descriptor that becomes readable when another process writes the room file
// or its write-ahead log (inotify on the room's folder), or when a thread of
// this process signals it (a replicator whose connection came or went).
// Thread: signal() from any thread; fd() and drain() on the UI thread.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/base/result.h"

namespace persist {

class RoomWatch {
public:
    // Watches writes to `room_file` and its "-wal" companion. Fails when the
    // folder cannot be watched (too many watches, a folder that is gone).
    static base::Result<std::shared_ptr<RoomWatch>> for_file(const std::filesystem::path& room_file);
    // A watch that only signals wake it.
    static base::Result<std::shared_ptr<RoomWatch>> signals_only();
    ~RoomWatch();
    RoomWatch(const RoomWatch&) = delete;
    RoomWatch& operator=(const RoomWatch&) = delete;

    // Readable while a write or signal waits to be drained. Valid for the
    // watch's lifetime; the caller never closes it.
    int fd() const { return m_epoll; }

    // Wakes the fd.
    void signal();

    // Consumes what woke the fd; true when it was a write to the room's files
    // or a signal (writes to other files of the folder answer false).
    bool drain();

private:
    RoomWatch(int epoll, int inotify, int event, std::string file_name);
    // Takes `inotify` (or -1) and adds an eventfd and the epoll set over both.
    static base::Result<std::shared_ptr<RoomWatch>> assemble(int inotify, std::string file_name);

    int m_epoll = -1;    // owned; watches the two below
    int m_inotify = -1;  // owned; -1 for signals_only
    int m_event = -1;    // owned eventfd
    std::string m_file_name;  // the room file's name inside the watched folder
};

}  // namespace persist
