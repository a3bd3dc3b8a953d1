/*
 * Checks the launch-time decisions drawn from the environment and the command line: which package
 * and workspace identity a start reports, which author name it uses, and which start plan the
 * arguments select. Each test reads its variables through an in-memory lookup instead of the
 * process environment, so the shell running the tests cannot change the results. The cases are
 * tables, and each case's name is streamed into its failed expectations.
 */
#include "app/launch_config.h"

#include <map>

#include <gtest/gtest.h>

namespace pdf_viewer::app {
namespace {

// Builds an environment lookup over a fixed map. A name that is not a key yields nullopt, like an
// unset variable. A key mapped to an empty string returns that empty string, so the code under
// test must itself treat empty as absent.
EnvLookup fake_env(std::map<std::string, std::string> vars) {
    // The map is moved into the lambda's capture, so the returned lookup owns its variables and
    // stays valid after the caller's map is gone.
    return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
        // The map's comparator is not transparent, so find needs a std::string key, hence the copy
        // of the view.
        auto it = vars.find(std::string(name));
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

// The table pins the precedence. An unusable package value (unset, empty or not valid Unicode)
// falls back to the app id. The workspace variable beats the cluster variable, and an unusable
// workspace value falls back to the cluster. With neither usable, the workspace is the nil UUID.
TEST(LaunchIdentity, EnvironmentRules) {
    const std::string app(kAppId);
    const std::string nil(kNilUuid);
    const std::string not_utf8 = "\xff\xfe";
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        std::string package;
        std::string workspace;
    };
    const Case cases[] = {
        {"nothing set", {}, app, nil},
        {"package set", {{"KESA_PACKAGE_ID", "pkg"}}, "pkg", nil},
        {"empty package is absent", {{"KESA_PACKAGE_ID", ""}}, app, nil},
        {"non-Unicode package is absent", {{"KESA_PACKAGE_ID", not_utf8}}, app, nil},
        {"cluster only", {{"MORVA_CLUSTER_ID", "cl"}}, app, "cl"},
        {"workspace wins over cluster", {{"KESA_WORKSPACE_ID", "ws"}, {"MORVA_CLUSTER_ID", "cl"}}, app, "ws"},
        {"empty workspace falls back to cluster", {{"KESA_WORKSPACE_ID", ""}, {"MORVA_CLUSTER_ID", "cl"}}, app, "cl"},
        {"non-Unicode workspace falls back", {{"KESA_WORKSPACE_ID", not_utf8}, {"MORVA_CLUSTER_ID", "cl"}}, app, "cl"},
        {"both empty give the nil UUID", {{"KESA_WORKSPACE_ID", ""}, {"MORVA_CLUSTER_ID", ""}}, app, nil},
    };
    for (const Case& c : cases) {
        const LaunchIdentity id = launch_identity(fake_env(c.env), kAppId);
        EXPECT_EQ(id.package, c.package) << c.name;
        EXPECT_EQ(id.workspace, c.workspace) << c.name;
    }
    // The constants' lengths are pinned too; 36 is the length of the hyphenated text form of a
    // UUID.
    EXPECT_EQ(kAppId.size(), 18u);
    EXPECT_EQ(kNilUuid.size(), 36u);
}

// Any unusable value of the app-id variable, whether unset, empty or not valid text, gives the
// fixed name "You"; a usable value is returned unchanged.
TEST(AuthorName, FromMorvaAppIdElseYou) {
    EXPECT_EQ(author_name(fake_env({})), "You");
    EXPECT_EQ(author_name(fake_env({{"MORVA_APP_ID", ""}})), "You");
    EXPECT_EQ(author_name(fake_env({{"MORVA_APP_ID", "\xc3"}})), "You");
    EXPECT_EQ(author_name(fake_env({{"MORVA_APP_ID", "Ana Lima"}})), "Ana Lima");
}

// The table fixes the decision order. A recognised scene wins over everything, and only the
// reorder and import scenes carry the first positional path along. Otherwise a path opens that
// file, then the sample flag gives the sample, else the start is empty. Scene names match
// case-sensitively, so "Search" is as unknown as "nope". For example, {"a.pdf"} with "nope" and
// the sample flag falls through to OpenFile on a.pdf.
TEST(ChooseStart, DecisionOrder) {
    // Builds LaunchArgs from the three inputs that choose_start reads; the sample option is passed
    // as its literal flag string.
    auto args = [](std::vector<std::string> positional, std::optional<std::string> scene, bool sample) {
        kesa_ui::LaunchArgs a;
        a.positional = std::move(positional);
        a.scene = std::move(scene);
        if (sample) a.flags.push_back("--sample");
        return a;
    };
    struct Case {
        const char* name;
        kesa_ui::LaunchArgs args;
        StartPlan plan;
    };
    const Case cases[] = {
        {"nothing", args({}, {}, false), {StartKind::Empty, "", std::nullopt}},
        {"sample", args({}, {}, true), {StartKind::Sample, "", std::nullopt}},
        {"path wins over sample", args({"a.pdf"}, {}, true), {StartKind::OpenFile, "", "a.pdf"}},
        {"first positional is the file", args({"a.pdf", "b.pdf"}, {}, false), {StartKind::OpenFile, "", "a.pdf"}},
        {"scene", args({}, "search", false), {StartKind::Scene, "search", std::nullopt}},
        {"scene ignores the path", args({"a.pdf"}, "sign", false), {StartKind::Scene, "sign", std::nullopt}},
        {"reorder takes the path", args({"a.pdf"}, "reorder", false), {StartKind::Scene, "reorder", "a.pdf"}},
        {"import takes the path", args({"a.pdf"}, "import", false), {StartKind::Scene, "import", "a.pdf"}},
        {"reorder without a path", args({}, "reorder", false), {StartKind::Scene, "reorder", std::nullopt}},
        {"unknown scene is ignored", args({"a.pdf"}, "nope", true), {StartKind::OpenFile, "", "a.pdf"}},
        {"unknown scene, sample", args({}, "Search", true), {StartKind::Sample, "", std::nullopt}},
    };
    // Whole StartPlan values are compared, so kind, scene name and file path must all match.
    for (const Case& c : cases) EXPECT_EQ(choose_start(c.args), c.plan) << c.name;
}

}  // namespace
}  // namespace pdf_viewer::app
