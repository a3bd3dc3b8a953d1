/*
 * Tests the path from a published Resource to a runnable Operation. prepare_invocation finds the
 * action, checks availability, confirmation and parameters, then runs the action's encoder.
 * enforce_operation_type refuses an operation of the wrong type, and the JSON helpers render
 * resources, actions and outcomes for an invoker. One shelf fixture has four actions that cover
 * the fixed, destructive, unavailable and encoded cases.
 */
#include <gtest/gtest.h>

#include "platform/actions/action_json.h"
#include "platform/actions/invocation.h"

namespace kesa_actions {
namespace {

Operation op(std::string type, nlohmann::ordered_json payload) { return {std::move(type), std::move(payload)}; }

// Returned by value and built anew on each call, so every case starts from an untouched shelf.
Resource shelf() {
    return Resource{"app.shelf", "app.shelf:1", "Shelf", {}, {}}
        .with_action(ActionSpec::fixed("dust", "Dust", op("app.view", "Dust")))
        .with_action(ActionSpec::fixed("burn", "Burn shelf", op("app.action", "Burn")).destructive())
        .with_action(ActionSpec::fixed("tilt", "Tilt", op("app.view", "Tilt")).unavailable({"level", "Already level"}))
        .with_action(ActionSpec::encoded("label", "Label",
                                         [](const ActionArgs& args) -> base::Result<Operation> {
                                             // Dereferenced without a check because the cases
                                             // below expect prepare_invocation to refuse an absent
                                             // or non-text "value" with missing_argument before
                                             // the encoder runs.
                                             std::string text = *args.text("value");
                                             if (text == "bad") return base::fail("labels cannot say bad");
                                             return op("app.action", {{"Label", text}});
                                         })
                         .with_parameter({"value", ParameterKind::Text, "Label", "a label…", "", false}));
}

TEST(Invocation, ChecksTheActionBeforeEncodingIt) {
    struct Case {
        std::string action;
        ActionArgs args;
        bool confirmed;
        std::string code;  // empty: runs
        std::string message;
    };
    // Each case expects either success (empty code) or one exact refusal. Unavailability wins even
    // when confirmed is set. A destructive action runs only when confirmed. An encoder's own
    // failure comes back as invalid_arguments with the encoder's message.
    const Case cases[] = {
        {"dust", {}, false, "", ""},
        {"sweep", {}, false, "no_such_action", "“Shelf” offers no action “sweep”"},
        {"tilt", {}, true, "level", "Already level"},
        {"burn", {}, false, "confirmation_required", "“Burn shelf” is destructive and needs confirmation"},
        {"burn", {}, true, "", ""},
        {"label", {}, false, "missing_argument", "“Label” needs the text argument “value” (Label)"},
        {"label", ActionArgs().set("value", 3), false, "missing_argument",
         "“Label” needs the text argument “value” (Label)"},
        {"label", ActionArgs().set("value", "bad"), false, "invalid_arguments", "labels cannot say bad"},
        {"label", ActionArgs().set("value", "Jam"), false, "", ""},
    };
    for (const Case& c : cases) {
        // A fresh shelf for each call, so no case sees another case's state.
        auto result = prepare_invocation(shelf(), Invocation{c.action, c.args, c.confirmed});
        if (c.code.empty()) {
            EXPECT_TRUE(result) << c.action << ": " << (result ? "" : result.error().message);
        } else {
            ASSERT_FALSE(result) << c.action;
            EXPECT_EQ(result.error(), (InvokeError{c.code, c.message})) << c.action;
        }
    }
    // The encoder's object reaches the Operation payload unchanged; ordered_json keeps key order,
    // so dump gives a stable string.
    EXPECT_EQ(prepare_invocation(shelf(), {"label", ActionArgs().set("value", "Jam"), false})->payload.dump(),
              R"({"Label":"Jam"})");
}

// A matching type passes; a mismatch fails with a message naming the expected type and the actual
// one.
TEST(Invocation, OperationsOfAnotherTypeAreRefused) {
    EXPECT_TRUE(enforce_operation_type(op("app.view", "Dust"), "app.view"));
    auto refused = enforce_operation_type(op("app.action", "Burn"), "app.view");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "expected an operation of type app.view, got app.action");
}

// The shelf with one child shows the JSON shape an invoker reads. Actions keep the order they were
// added in, so index 0 is dust and index 3 is label.
TEST(ActionJson, ListsActionsWithWhatAnInvokerNeeds) {
    Resource root = shelf().with_child(Resource{"app.book", "app.book:7", "Book", {}, {}});
    const auto json = resource_json(root);
    EXPECT_EQ(json["address"], "app.shelf:1");
    EXPECT_EQ(json["children"][0]["label"], "Book");
    // A fixed action lists its operation inline, next to an empty parameter list.
    EXPECT_EQ(json["actions"][0].dump(),
              R"({"id":"dust","label":"Dust","destructive":false,"parameters":[],)"
              R"("operation":{"type":"app.view","payload":"Dust"}})");
    EXPECT_EQ(json["actions"][1]["destructive"], true);
    EXPECT_EQ(json["actions"][2]["unavailable"].dump(), R"({"code":"level","reason":"Already level"})");
    EXPECT_EQ(json["actions"][3]["parameters"][0]["kind"], "text");
    // An encoded action has no operation until it gets arguments, so the key is left out rather
    // than written as null.
    EXPECT_FALSE(json["actions"][3].contains("operation"));

    // Outcomes and refusals share the ok and outcome keys; failures and refusals also carry code
    // and error.
    EXPECT_EQ(outcome_json(outcome::Completed{}).dump(), R"({"ok":true,"outcome":"completed"})");
    EXPECT_EQ(outcome_json(outcome::Failed{"io", "disk full"}).dump(),
              R"({"ok":false,"outcome":"failed","code":"io","error":"disk full"})");
    EXPECT_EQ(refusal_json({"level", "Already level"}).dump(),
              R"({"ok":false,"outcome":"refused","code":"level","error":"Already level"})");
}

}  // namespace
}  // namespace kesa_actions
