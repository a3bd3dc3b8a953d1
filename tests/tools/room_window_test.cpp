// The room tool's side of driving a window that needs no window: the text
// it prints for a resource tree and the arguments it sends with a value.

#include <gtest/gtest.h>

#include "tools/room/room_window.h"

namespace pdf_viewer::tools {
namespace {

using Json = nlohmann::json;

const Json kPage = Json::parse(R"({
  "kind": "pdf.page", "address": "pdf.page:d:source-2", "label": "Page 2",
  "actions": [
    {"id": "open", "label": "Go to page", "destructive": false, "parameters": []},
    {"id": "delete", "label": "Delete page", "destructive": true, "parameters": []}
  ],
  "children": []
})");

const Json kDocument = Json::parse(R"({
  "kind": "pdf.document", "address": "pdf.document:d", "label": "Report",
  "actions": [
    {"id": "previous-page", "label": "Previous page", "destructive": false, "parameters": [],
     "unavailable": {"code": "first_page", "reason": "Already at the first page"}},
    {"id": "open", "label": "Open PDF", "destructive": true,
     "parameters": [{"name": "path", "kind": "file", "label": "File", "optional": true}]},
    {"id": "add-note", "label": "Add note", "destructive": false,
     "parameters": [{"name": "value", "kind": "text", "label": "Note", "optional": false}]}
  ],
  "children": []
})");

TEST(RoomWindow, DescribesResourcesWithTheirActions) {
    Json tree = kDocument;
    tree["children"].push_back(kPage);
    EXPECT_EQ(describe_resources(tree),
              "Report  <pdf.document:d>\n"
              "    previous-page: Previous page — unavailable: Already at the first page\n"
              "    open: Open PDF [path: File, optional] (destructive)\n"
              "    add-note: Add note [value: Note]\n"
              "  Page 2  <pdf.page:d:source-2>\n"
              "      open: Go to page\n"
              "      delete: Delete page (destructive)\n");
    // Another program's answer of the wrong shape prints what it can, and does not throw.
    EXPECT_EQ(describe_resources(Json::parse(R"({"label": 3, "actions": [1, {"parameters": 2}], "children": {}})")),
              "  <>\n    : \n    : \n");
    EXPECT_EQ(describe_resources(Json()), "");
}

TEST(RoomWindow, AValueGoesToTheActionsParameter) {
    struct Case {
        Json resource;
        std::string action;
        std::optional<std::string> value;
        bool yes;
        std::string arguments;  // empty: refused
    };
    const Case cases[] = {
        {kDocument, "open", "/tmp/a.pdf", true, R"({"confirm":true,"path":"/tmp/a.pdf"})"},
        {kDocument, "add-note", "hello", false, R"({"value":"hello"})"},
        {kPage, "delete", std::nullopt, true, R"({"confirm":true})"},
        {kPage, "open", "3", false, ""},
        // An address the window does not know: the window itself says so.
        {Json(), "add-note", "hello", false, R"({"value":"hello"})"},
    };
    for (const Case& c : cases) {
        auto arguments = invoke_arguments(c.resource, {"addr", c.action, c.value, c.yes});
        if (c.arguments.empty()) {
            ASSERT_FALSE(arguments) << c.action;
            EXPECT_EQ(arguments.error().message, "“Go to page” takes no value");
        } else {
            ASSERT_TRUE(arguments) << c.action;
            EXPECT_EQ(arguments->dump(), c.arguments) << c.action;
        }
    }
}

}  // namespace
}  // namespace pdf_viewer::tools
