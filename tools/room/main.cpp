// pdf-viewer-room: inspect and compact a review room from the command line,
// and drive a running viewer window through the actions it publishes.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "platform/store/open_room.h"
#include "tools/room/room_apply.h"
#include "tools/room/room_commands.h"
#include "tools/room/room_export.h"
#include "tools/room/room_sync.h"
#include "tools/room/room_target.h"
#include "tools/room/room_window.h"

namespace {

// These codes match the exit status line at the end of the usage text.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage = R"(Usage: pdf-viewer-room [--room ROOM] COMMAND

Commands:
  records            list the room's records: identity, kind, key, change count, size in bytes
  dump FILE.pdf      print the review document of FILE.pdf as JSON
  heads FILE.pdf     print the review's current change hashes, one per line
  apply FILE.pdf ACTION_JSON...
                     apply typed review actions to the review of FILE.pdf, each as its
                     own change, e.g. '{"SetCommentResolved":{"id":"c1","resolved":true}}'
                     resolves the thread of comment c1; a bad action prints why and
                     changes nothing
  export FILE.pdf OUT.pdf
                     write the annotated copy of FILE.pdf to OUT.pdf, as the viewer's
                     "Save annotated PDF" does: pages in the review's order, every mark
                     drawn into them; OUT.pdf is replaced only once the copy is complete
  compact [FILE.pdf] rewrite the review of FILE.pdf (or every record) as one snapshot
                     plus the changes after it; safe while the viewer runs
  sync --from ROOM --to ROOM
                     copy every record, change and blob that the second room lacks, e.g.
                     from a laptop's room file to a team server; running it again copies
                     nothing new

Commands for a running viewer window (found on the session bus):
  actions            list what the window publishes: the document, its pages, bookmarks,
                     find results, annotations, comments, replies and signatures, each
                     with its address and its actions
  invoke ADDRESS ACTION [VALUE]
                     run an action of the resource at ADDRESS, e.g.
                     invoke pdf.document:… add-note "Check the totals" adds a note on the
                     current page; VALUE fills the action's parameter (a note's text, a
                     colour, a path); destructive actions (open, save-as, deleting a
                     page) run only with --yes

A ROOM is a room file (PATH or sqlite:PATH) or a team room (postgresql://…, a libpq
connection string; the password comes from ~/.pgpass or PGPASSWORD, never from the
command line). A team room is worked on through this computer's copy of it, exchanged
with the server first when the server is reachable.

Options:
  --room ROOM        the room to use; by default KESA_ROOM_URL, else the viewer's room
                     for the workspace named by KESA_WORKSPACE_ID (else MORVA_CLUSTER_ID)
  --window PID       the window of process PID, when several are running
  --yes              confirm a destructive action for invoke
  --json             print the window's JSON instead of text (actions, invoke)
  --help             show this help

Exit status: 0 on success, 1 on failure, 2 on a usage error.
)";

// from and to are used only by sync, and window only by actions and invoke. command and args come
// from the positional arguments.
struct Options {
    std::optional<std::string> room;
    std::optional<std::string> from, to;
    std::optional<std::string> window;
    bool yes = false;
    bool json = false;
    std::string command;
    std::vector<std::string> args;
};

// Returns the value of the first of the two environment variables that is set and non-empty, else
// persist::kNilWorkspace.
std::string default_workspace() {
    for (const char* name : {"KESA_WORKSPACE_ID", "MORVA_CLUSTER_ID"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return std::string(persist::kNilWorkspace);
}

// Prints the message followed by the whole usage text to stderr.
int usage_error(std::string_view message) {
    fmt::print(stderr, "pdf-viewer-room: {}\n{}", message, kUsage);
    return kExitUsage;
}

int failure(const base::Error& error) {
    fmt::print(stderr, "pdf-viewer-room: {}\n", error.message);
    return kExitFailure;
}

// The source is opened without creating a file, so a mistyped source path fails; the destination
// is created when missing. Backend open errors get the target's description in front.
int run_sync(const Options& options, const std::string& workspace) {
    if (!options.from || !options.to) return usage_error("sync needs --from ROOM and --to ROOM");
    auto from = pdf_viewer::tools::room_target(options.from, workspace);
    if (!from) return failure(from.error());
    auto to = pdf_viewer::tools::room_target(options.to, workspace);
    if (!to) return failure(to.error());
    auto source = pdf_viewer::tools::open_target_backend(*from, workspace, persist::CreateFile::No);
    if (!source) return failure(base::prefixed(source.error(), from->describe()));
    auto destination = pdf_viewer::tools::open_target_backend(*to, workspace, persist::CreateFile::Yes);
    if (!destination) return failure(base::prefixed(destination.error(), to->describe()));
    auto copied = pdf_viewer::tools::copy_room(**source, **destination, stdout);
    return copied ? kExitOk : failure(copied.error());
}

// Window commands need no room, so they skip workspace and target resolution entirely.
int run_window_command(const Options& options) {
    std::optional<std::uint64_t> pid;
    if (options.window) {
        pid = 0;
        const std::string& text = *options.window;
        // --window must be a whole decimal number; "", "12a" or "-5" are usage errors.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *pid);
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            return usage_error("--window needs a process id");
    }
    auto window = pdf_viewer::tools::WindowBus::connect(pid);
    if (!window) return failure(window.error());
    if (options.command == "actions") {
        auto printed = pdf_viewer::tools::print_actions(*window, options.json, stdout);
        return printed ? kExitOk : failure(printed.error());
    }
    // main's arity check guarantees invoke two or three arguments, so args[0] and args[1] exist
    // and VALUE is optional.
    pdf_viewer::tools::InvokeRequest request{options.args[0], options.args[1], std::nullopt, options.yes};
    if (options.args.size() > 2) request.value = options.args[2];
    auto invoked = pdf_viewer::tools::run_invoke(*window, request, options.json, stdout);
    return invoked ? kExitOk : failure(invoked.error());
}

int run(const Options& options) {
    if (options.command == "actions" || options.command == "invoke") return run_window_command(options);
    const std::string workspace = default_workspace();
    if (options.command == "sync") return run_sync(options, workspace);
    auto target = pdf_viewer::tools::room_target(options.room, workspace);
    if (!target) return failure(target.error());
    // Only apply writes, and only apply may create a missing room file; the other commands open
    // with CreateFile::No.
    const bool writes = options.command == "apply";
    auto room = pdf_viewer::tools::open_target(*target, workspace, writes ? persist::CreateFile::Yes : persist::CreateFile::No);
    // NotFound errors are passed on as they are; other open errors get the target's description in
    // front.
    if (!room) return failure(room.error().kind == base::ErrorKind::NotFound
                                  ? room.error()
                                  : base::prefixed(room.error(), target->describe()));
    // A room that reports a degraded reason is refused for every command here, including those
    // that only read.
    if (auto reason = room->records->degraded_reason()) return failure(base::Error{base::ErrorKind::Failed, *reason});
    const auto& args = options.args;
    if (writes) {
        // args[0] is the PDF and the rest are action texts; arity guarantees at least one action.
        const std::vector<std::string> actions(args.begin() + 1, args.end());
        auto applied = pdf_viewer::tools::apply_actions(*room, args[0], actions);
        return applied ? kExitOk : failure(applied.error());
    }
    persist::RoomBackend& backend = *room->backend;
    base::Status status;
    if (options.command == "records") {
        status = pdf_viewer::tools::list_records(backend, stdout);
    } else if (options.command == "dump") {
        status = pdf_viewer::tools::print_dump(backend, args[0], stdout);
    } else if (options.command == "heads") {
        status = pdf_viewer::tools::print_heads(backend, args[0], stdout);
    } else if (options.command == "export") {
        status = pdf_viewer::tools::export_review(backend, room->blobs, args[0], args[1], stdout);
    } else {
        // Only compact is left after the arity check; without a file it compacts every record.
        std::optional<std::filesystem::path> pdf;
        if (!args.empty()) pdf = args[0];
        status = pdf_viewer::tools::compact(backend, pdf, stdout);
    }
    return status ? kExitOk : failure(status.error());
}

}  // namespace

int main(int argc, char** argv) {
    // Diagnostics (a repaired room, a server gone offline) go to stderr;
    // stdout carries only results, which scripts parse.
    spdlog::set_default_logger(spdlog::stderr_color_mt("pdf-viewer-room"));
    // Only warnings and worse reach stderr.
    spdlog::set_level(spdlog::level::warn);
    Options options;
    std::vector<std::string> positional;
    // Options are recognised wherever they appear, before or after the command; every other token
    // is positional.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Help returns at once, even if later arguments are malformed; malformed earlier ones have
        // already returned.
        if (arg == "--help" || arg == "-h") {
            fmt::print("{}", kUsage);
            return kExitOk;
        }
        if (arg == "--yes" || arg == "--json") {
            (arg == "--yes" ? options.yes : options.json) = true;
            continue;
        }
        bool matched = false;
        // Each value option accepts both "--room X" and "--room=X", and a later occurrence
        // overwrites an earlier one.
        for (auto [name, slot] : {std::pair{"--room", &options.room}, std::pair{"--from", &options.from},
                                  std::pair{"--to", &options.to}, std::pair{"--window", &options.window}}) {
            const std::string prefix = std::string(name) + "=";
            if (arg == name) {
                if (i + 1 >= argc) return usage_error(fmt::format("{} needs a path", name));
                *slot = argv[++i];
            } else if (arg.starts_with(prefix)) {
                *slot = std::string(arg.substr(prefix.size()));
            } else {
                // This continue moves on to the next option name, not the next argument; matched
                // decides what happens to the argument after the inner loop.
                continue;
            }
            matched = true;
        }
        if (matched) {
            continue;
        } else if (arg.starts_with("-") && arg.size() > 1) {
            return usage_error(fmt::format("unknown option {}", arg));
        } else {
            positional.emplace_back(arg);
        }
    }
    if (positional.empty()) return usage_error("no command given");
    // The first positional argument is the command and the rest are its arguments.
    options.command = positional.front();
    options.args.assign(positional.begin() + 1, positional.end());
    // min and max bound the argument count inclusively; SIZE_MAX leaves apply unbounded.
    struct Arity {
        std::string_view command;
        std::size_t min, max;
    };
    constexpr Arity kCommands[] = {{"records", 0, 0}, {"dump", 1, 1},         {"heads", 1, 1},
                                   {"compact", 0, 1}, {"apply", 2, SIZE_MAX}, {"sync", 0, 0},
                                   {"export", 2, 2},  {"actions", 0, 0},      {"invoke", 2, 3}};
    for (const auto& c : kCommands) {
        if (c.command != options.command) continue;
        if (options.args.size() < c.min || options.args.size() > c.max)
            return usage_error(fmt::format("wrong number of arguments for {}", c.command));
        // This check runs only for a known command with the right number of arguments, so
        // "--room=" together with an unknown command reports the unknown command instead.
        if (options.room && options.room->empty()) return usage_error("--room needs a path");
        return run(options);
    }
    // Reached only when no entry in the table names the command.
    return usage_error(fmt::format("unknown command {}", options.command));
}
