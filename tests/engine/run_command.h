#pragma once
// Runs a shell command for a test and keeps what it printed, standard error
// included, with its exit status.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace pdf_viewer::engine::testing {

struct CommandOutput {
    int status = -1;  // the exit status; -1 when the command did not exit by itself
    std::string text;
};

inline CommandOutput run_command(const std::string& command) {
    CommandOutput out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.text.append(buffer, got);
    const int status = ::pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

inline bool have_tool(const std::string& name) {
    return run_command("command -v " + name + " >/dev/null").status == 0;
}

}  // namespace pdf_viewer::engine::testing
