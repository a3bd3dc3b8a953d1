// pdf-viewer-room: inspect and compact a review room from the command line.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "platform/store/open_room.h"
#include "platform/store/sqlite_backend.h"
#include "tools/room/room_apply.h"
#include "tools/room/room_commands.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage = R"(Usage: pdf-viewer-room [--room PATH] COMMAND

Commands:
  records            list the room's records: identity, kind, key, change count, size in bytes
  dump FILE.pdf      print the review document of FILE.pdf as JSON
  heads FILE.pdf     print the review's current change hashes, one per line
  apply FILE.pdf ACTION_JSON...
                     apply typed review actions to the review of FILE.pdf, each as its
                     own change, e.g. '{"SetCommentResolved":{"id":"c1","resolved":true}}'
                     resolves the thread of comment c1; a bad action prints why and
                     changes nothing
  compact [FILE.pdf] rewrite the review of FILE.pdf (or every record) as one snapshot
                     plus the changes after it; safe while the viewer runs

Options:
  --room PATH        the room file to use; by default the viewer's room for the workspace
                     named by KESA_WORKSPACE_ID (else MORVA_CLUSTER_ID), or KESA_ROOM_URL
  --help             show this help

Exit status: 0 on success, 1 on failure, 2 on a usage error.
)";

struct Options {
    std::optional<std::string> room;
    std::string command;
    std::vector<std::string> args;
};

std::string default_workspace() {
    for (const char* name : {"KESA_WORKSPACE_ID", "MORVA_CLUSTER_ID"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return std::string(persist::kNilWorkspace);
}

int usage_error(std::string_view message) {
    fmt::print(stderr, "pdf-viewer-room: {}\n{}", message, kUsage);
    return kExitUsage;
}

int failure(const base::Error& error) {
    fmt::print(stderr, "pdf-viewer-room: {}\n", error.message);
    return kExitFailure;
}

int run(const Options& options) {
    std::filesystem::path path;
    if (options.room) {
        path = *options.room;
    } else {
        auto resolved = persist::resolve_room_path(default_workspace());
        if (!resolved) return failure(resolved.error());
        path = *resolved;
    }
    if (options.command == "apply") {
        const std::vector<std::string> actions(options.args.begin() + 1, options.args.end());
        auto applied = pdf_viewer::tools::apply_actions(path, options.args[0], actions);
        return applied ? kExitOk : failure(applied.error());
    }
    if (!std::filesystem::exists(path)) {
        return failure(base::Error{base::ErrorKind::NotFound, fmt::format("no review room at {}", path.string())});
    }
    auto room = persist::SqliteBackend::open(path, persist::CreateFile::No);
    if (!room) return failure(base::prefixed(room.error(), path.string()));

    base::Status status;
    const auto& args = options.args;
    if (options.command == "records") {
        status = pdf_viewer::tools::list_records(**room, stdout);
    } else if (options.command == "dump") {
        status = pdf_viewer::tools::print_dump(**room, args[0], stdout);
    } else if (options.command == "heads") {
        status = pdf_viewer::tools::print_heads(**room, args[0], stdout);
    } else {
        std::optional<std::filesystem::path> pdf;
        if (!args.empty()) pdf = args[0];
        status = pdf_viewer::tools::compact(**room, pdf, stdout);
    }
    return status ? kExitOk : failure(status.error());
}

}  // namespace

int main(int argc, char** argv) {
    // Diagnostics go to stderr; stdout carries only results.
    spdlog::set_level(spdlog::level::warn);
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            fmt::print("{}", kUsage);
            return kExitOk;
        }
        if (arg == "--room") {
            if (i + 1 >= argc) return usage_error("--room needs a path");
            options.room = argv[++i];
        } else if (arg.starts_with("--room=")) {
            options.room = std::string(arg.substr(7));
        } else if (arg.starts_with("-") && arg.size() > 1) {
            return usage_error(fmt::format("unknown option {}", arg));
        } else {
            positional.emplace_back(arg);
        }
    }
    if (positional.empty()) return usage_error("no command given");
    options.command = positional.front();
    options.args.assign(positional.begin() + 1, positional.end());
    struct Arity {
        std::string_view command;
        std::size_t min, max;
    };
    constexpr Arity kCommands[] = {{"records", 0, 0}, {"dump", 1, 1}, {"heads", 1, 1}, {"compact", 0, 1}, {"apply", 2, SIZE_MAX}};
    for (const auto& c : kCommands) {
        if (c.command != options.command) continue;
        if (options.args.size() < c.min || options.args.size() > c.max)
            return usage_error(fmt::format("wrong number of arguments for {}", c.command));
        if (options.room && options.room->empty()) return usage_error("--room needs a path");
        return run(options);
    }
    return usage_error(fmt::format("unknown command {}", options.command));
}
