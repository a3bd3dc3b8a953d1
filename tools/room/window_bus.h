#pragma once
// The room tool's side of a running viewer window on the session bus: find
// the window (each owns a name of its own, see action_bus_names.h) and call
// its ListResources, Resolve and Invoke.
// Thread: main only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/result.h"

namespace pdf_viewer::tools {

class WindowBus {
public:
    // Connects to the session bus and picks the window: the one with process
    // id `pid` when given, else the only one running. Fails with a message
    // that says what to do when there is none, or several to choose from.
    static base::Result<WindowBus> connect(std::optional<std::uint64_t> pid);
    WindowBus(WindowBus&&) noexcept;
    ~WindowBus();

    std::uint64_t pid() const { return m_pid; }
    base::Result<nlohmann::json> list_resources() const;
    // The resource at `address`; null when the window has none.
    base::Result<nlohmann::json> resolve(const std::string& address) const;
    // The window's result object ({"ok": ..., "error": ...}). Waits for as
    // long as the action runs (a file operation may wait on its picker).
    base::Result<nlohmann::json> invoke(const std::string& address, const std::string& action,
                                        const nlohmann::json& arguments) const;

private:
    struct Connection;
    WindowBus(std::unique_ptr<Connection> connection, std::uint64_t pid);
    base::Result<nlohmann::json> call(const char* method, void* parameters, int timeout_ms) const;

    std::unique_ptr<Connection> m_connection;
    std::uint64_t m_pid = 0;
};

}  // namespace pdf_viewer::tools
