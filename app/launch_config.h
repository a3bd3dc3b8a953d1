#pragma once
// Start-up configuration read from the environment and the command line:
// which package and workspace the review records belong to, who the author
// is, and which window to start with. Pure functions over their inputs so the
// rules can be tested without touching the process environment.
// Thread: the main thread at start-up; pure functions of what they are given.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/app_identity.h"
#include "platform/ui/launch_args.h"

namespace pdf_viewer::app {

// The application identifier, also the review room's application name.
using actions::kAppId;
inline constexpr std::string_view kSampleFlag = "--sample";
// The all-zero UUID: every start without a workspace shares one local room.
inline constexpr std::string_view kNilUuid = "00000000-0000-0000-0000-000000000000";
inline constexpr std::string_view kDefaultAuthor = "You";

inline constexpr std::string_view kEnvPackageId = "KESA_PACKAGE_ID";
inline constexpr std::string_view kEnvWorkspaceId = "KESA_WORKSPACE_ID";
inline constexpr std::string_view kEnvClusterId = "MORVA_CLUSTER_ID";
inline constexpr std::string_view kEnvAuthor = "MORVA_APP_ID";

// Raw access to an environment variable: its bytes when set.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
EnvLookup process_env();

// A variable's value, or none when it is unset, empty or not valid UTF-8.
std::optional<std::string> env_text(const EnvLookup& env, std::string_view name);

struct LaunchIdentity {
    std::string package;    // KESA_PACKAGE_ID, else the application identifier
    std::string workspace;  // KESA_WORKSPACE_ID, else MORVA_CLUSTER_ID, else the nil UUID
};
LaunchIdentity launch_identity(const EnvLookup& env, std::string_view app_id);

// MORVA_APP_ID when present, else "You".
std::string author_name(const EnvLookup& env);

// The ten screenshot scenes, in their listed order.
const std::vector<std::string>& scene_names();

// How the root widget starts, decided in this order: a known scene, then a
// start-up file, then the sample, then the empty window. An unknown scene
// name is ignored.
enum class StartKind { Scene, OpenFile, Sample, Empty };
struct StartPlan {
    StartKind kind = StartKind::Empty;
    std::string scene;                // for Scene
    std::optional<std::string> path;  // for OpenFile, and for the scenes that open a file
    bool operator==(const StartPlan&) const = default;
};
StartPlan choose_start(const kesa_ui::LaunchArgs& args);

}  // namespace pdf_viewer::app
