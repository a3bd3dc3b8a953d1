#pragma once
// The view operations: changes of the local view (page, zoom, panels, search)
// and the start of a file operation. They never touch the shared review. They
// reach the application as JSON tagged with the type "pdf_viewer.operation",
// from published actions, accessibility actions and `--op` on the command line.
//
// JSON (externally tagged): a variant without fields is the string of its name
// ("NextPage"); one with fields is an object with one member named after the
// variant holding an object of its fields ({"GoToPage":{"page":3}}). Decoding
// also accepts fields in any order, the array form of the fields, a missing or
// null optional `path`, and null as the fields of a variant without any;
// unknown members are ignored. The variant order is the order of the names in
// the unknown-variant message, so it may not change.
// Thread: any; plain values and pure codec functions.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/base/result.h"

namespace pdf_viewer::app {

inline constexpr std::string_view kOperationType = "pdf_viewer.operation";

struct PreviousPage {
    static constexpr std::string_view kName = "PreviousPage";
    bool operator==(const PreviousPage&) const = default;
};
struct NextPage {
    static constexpr std::string_view kName = "NextPage";
    bool operator==(const NextPage&) const = default;
};
struct ZoomIn {
    static constexpr std::string_view kName = "ZoomIn";
    bool operator==(const ZoomIn&) const = default;
};
struct ZoomOut {
    static constexpr std::string_view kName = "ZoomOut";
    bool operator==(const ZoomOut&) const = default;
};
struct FitPage {
    static constexpr std::string_view kName = "FitPage";
    bool operator==(const FitPage&) const = default;
};
struct FitWidth {
    static constexpr std::string_view kName = "FitWidth";
    bool operator==(const FitWidth&) const = default;
};
struct ToggleSidebar {
    static constexpr std::string_view kName = "ToggleSidebar";
    bool operator==(const ToggleSidebar&) const = default;
};
struct ToggleRail {
    static constexpr std::string_view kName = "ToggleRail";
    bool operator==(const ToggleRail&) const = default;
};
struct OpenSearch {
    static constexpr std::string_view kName = "OpenSearch";
    bool operator==(const OpenSearch&) const = default;
};
struct GoToPage {
    static constexpr std::string_view kName = "GoToPage";
    std::uint64_t page = 1;  // 1-based; clamped to the document when applied
    bool operator==(const GoToPage&) const = default;
};
struct GoToSearchResult {
    static constexpr std::string_view kName = "GoToSearchResult";
    std::string query;
    bool whole_word = false;
    bool case_sensitive = false;
    std::uint64_t index = 0;  // position of the hit in the result list
    std::uint64_t page = 1;   // 1-based page of that hit
    bool operator==(const GoToSearchResult&) const = default;
};
struct Open {
    static constexpr std::string_view kName = "Open";
    std::optional<std::string> path;  // absent: ask with the file picker
    bool operator==(const Open&) const = default;
};
struct SaveAs {
    static constexpr std::string_view kName = "SaveAs";
    std::optional<std::string> path;  // absent: ask with the save picker
    bool operator==(const SaveAs&) const = default;
};

using PdfOperation = std::variant<PreviousPage, NextPage, ZoomIn, ZoomOut, FitPage, FitWidth, ToggleSidebar,
                                  ToggleRail, OpenSearch, GoToPage, GoToSearchResult, Open, SaveAs>;

// None when `type` is not "pdf_viewer.operation" (not ours; the JSON is not
// read), else the operation, or the decoder's message: "unknown variant `X`,
// expected one of `PreviousPage`, ...", "missing field `page`", "duplicate
// field `page`", "invalid type: ...", or the JSON reader's syntax message.
base::Result<std::optional<PdfOperation>> decode_operation(std::string_view type, std::string_view json);

// The JSON value and its compact text. Encoding never fails; an absent path
// is written as null.
nlohmann::ordered_json operation_json(const PdfOperation& operation);
std::string encode_operation(const PdfOperation& operation);

}  // namespace pdf_viewer::app
