/*
 * Reads start-up settings through an injectable environment lookup and decides how the window
 * starts. env_text filters every variable read, so empty and non-UTF-8 values fall through to the
 * next source or default. choose_start gives a known scene priority over a file path and a file
 * path priority over the sample flag.
 */
#include "app/launch_config.h"

#include <algorithm>
#include <cstdlib>

#include <glib.h>

namespace pdf_viewer::app {
namespace {

// Scenes that show the start-up file instead of the sample document.
constexpr std::string_view kFileScenes[] = {"reorder", "import"};

}  // namespace

EnvLookup process_env() {
    return [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

std::optional<std::string> env_text(const EnvLookup& env, std::string_view name) {
    // A null lookup function is treated like an unset variable.
    auto value = env ? env(name) : std::nullopt;
    if (!value || value->empty()) return std::nullopt;
    // The explicit length makes the check cover every byte of the value, including any embedded
    // NUL.
    if (!g_utf8_validate(value->data(), static_cast<gssize>(value->size()), nullptr))
        return std::nullopt;
    return value;
}

LaunchIdentity launch_identity(const EnvLookup& env, std::string_view app_id) {
    LaunchIdentity id;
    id.package = env_text(env, kEnvPackageId).value_or(std::string(app_id));
    // Because env_text rejects empty values, an empty workspace variable falls through to the
    // cluster id.
    if (auto workspace = env_text(env, kEnvWorkspaceId))
        id.workspace = *workspace;
    else
        id.workspace = env_text(env, kEnvClusterId).value_or(std::string(kNilUuid));
    return id;
}

std::string author_name(const EnvLookup& env) {
    return env_text(env, kEnvAuthor).value_or(std::string(kDefaultAuthor));
}

const std::vector<std::string>& scene_names() {
    static const std::vector<std::string> names = {
        "edit-comment", "selection-hud", "page-bubble", "context-menu", "search",
        "sign",         "reorder",       "import",      "loading",      "error"};
    return names;
}

StartPlan choose_start(const kesa_ui::LaunchArgs& args) {
    std::optional<std::string> path;
    // Only the first positional argument is used as the start-up file.
    if (!args.positional.empty()) path = args.positional.front();

    const auto& scenes = scene_names();
    // A scene name not in the list is ignored. For example, "foo" together with a path gives
    // OpenFile.
    if (args.scene && std::find(scenes.begin(), scenes.end(), *args.scene) != scenes.end()) {
        StartPlan plan{StartKind::Scene, *args.scene, std::nullopt};
        // Only the file scenes keep the path. "import" with "a.pdf" carries the path, while
        // "search" drops it.
        if (std::find(std::begin(kFileScenes), std::end(kFileScenes), *args.scene) !=
            std::end(kFileScenes))
            plan.path = path;
        return plan;
    }
    if (path) return {StartKind::OpenFile, {}, path};
    if (args.has(kSampleFlag)) return {StartKind::Sample, {}, std::nullopt};
    return {};
}

}  // namespace pdf_viewer::app
