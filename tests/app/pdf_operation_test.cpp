/*
 * Tests the JSON codec for PdfOperation, the operations a screenshot run can be given. Unit
 * variants encode as a bare string, and variants with fields as a single-key object whose value
 * holds the fields. Decoding accepts more forms than encoding produces, and errors carry the
 * decoder's own message text. decode_operation returns an expected whose value is itself optional.
 * An error means the JSON was bad for this operation type, while an empty optional means the type
 * is not this codec's and the text was not read.
 */
#include "app/pdf_operation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pdf_viewer::app {
namespace {

// Each case must encode to exactly its JSON, compact and with fields in declaration order, and
// must decode back to an equal value. Open and SaveAs write an absent path as null, and the search
// query shows that embedded quotes are escaped and round-trip.
TEST(PdfOperationCodec, EncodesEveryVariantAndDecodesItBack) {
    struct Case {
        PdfOperation op;
        std::string json;
    };
    const std::vector<Case> cases = {
        {PreviousPage{}, R"("PreviousPage")"},
        {NextPage{}, R"("NextPage")"},
        {ZoomIn{}, R"("ZoomIn")"},
        {ZoomOut{}, R"("ZoomOut")"},
        {FitPage{}, R"("FitPage")"},
        {FitWidth{}, R"("FitWidth")"},
        {ToggleSidebar{}, R"("ToggleSidebar")"},
        {ToggleRail{}, R"("ToggleRail")"},
        {OpenSearch{}, R"("OpenSearch")"},
        {GoToPage{3}, R"({"GoToPage":{"page":3}})"},
        {GoToSearchResult{"wick \"lit\"", true, false, 7, 2},
         R"({"GoToSearchResult":{"query":"wick \"lit\"","whole_word":true,"case_sensitive":false,"index":7,"page":2}})"},
        {Open{std::nullopt}, R"({"Open":{"path":null}})"},
        {Open{"/tmp/a b.pdf"}, R"({"Open":{"path":"/tmp/a b.pdf"}})"},
        {SaveAs{std::nullopt}, R"({"SaveAs":{"path":null}})"},
        {SaveAs{"out.pdf"}, R"({"SaveAs":{"path":"out.pdf"}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode_operation(c.op), c.json);
        // kOperationType is the type this codec answers to; any other type decodes to an empty
        // optional.
        auto decoded = decode_operation(kOperationType, c.json);
        ASSERT_TRUE(decoded) << c.json << ": " << decoded.error().message;
        // There are two levels: the expected must hold a value, and that value must be a present
        // operation.
        ASSERT_TRUE(decoded->has_value()) << c.json;
        EXPECT_EQ(**decoded, c.op) << c.json;
    }
}

// These are forms the decoder accepts beyond its own output: white space around the value, null as
// a unit variant's content, unknown members skipped, and fields in any order. Fields may also be
// given positionally in an array, and an optional path may be left out. Page 0 is not rejected
// here; as the case name says, clamping is left to the view.
TEST(PdfOperationCodec, DecodesLenientForms) {
    struct Case {
        const char* name;
        std::string json;
        PdfOperation expected;
    };
    const std::vector<Case> cases = {
        {"surrounding white space", " \n\"ZoomOut\"\t", ZoomOut{}},
        {"unit variant with null fields", R"({"NextPage":null})", NextPage{}},
        {"unknown member ignored", R"({"GoToPage":{"zoom":2,"page":9}})", GoToPage{9}},
        {"fields in any order",
         R"({"GoToSearchResult":{"page":4,"index":0,"case_sensitive":true,"whole_word":false,"query":"q"}})",
         GoToSearchResult{"q", false, true, 0, 4}},
        {"array form", R"({"GoToPage":[12]})", GoToPage{12}},
        {"missing optional path", R"({"Open":{}})", Open{std::nullopt}},
        {"null path in array form", R"({"SaveAs":[null]})", SaveAs{std::nullopt}},
        {"page 0 is kept for the view to clamp", R"({"GoToPage":{"page":0}})", GoToPage{0}},
    };
    for (const auto& c : cases) {
        auto decoded = decode_operation(kOperationType, c.json);
        ASSERT_TRUE(decoded) << c.name << ": " << decoded.error().message;
        ASSERT_TRUE(decoded->has_value()) << c.name;
        EXPECT_EQ(**decoded, c.expected) << c.name;
    }
}

// Messages must match exactly, so any change to the decoder's wording breaks these cases. The page
// is checked by type as well as sign: a string, a negative and a fraction each fail. Duplicate
// fields are rejected even though unknown ones are skipped. An array must have exactly as many
// elements as the variant has fields: 1 for GoToPage, 5 for GoToSearchResult.
TEST(PdfOperationCodec, RejectsMalformedOperationsWithTheDecoderMessage) {
    struct Case {
        const char* name;
        std::string json;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"unknown variant", R"("Next")",
         "unknown variant `Next`, expected one of `PreviousPage`, `NextPage`, `ZoomIn`, `ZoomOut`, "
         "`FitPage`, `FitWidth`, `ToggleSidebar`, `ToggleRail`, `OpenSearch`, `GoToPage`, "
         "`GoToSearchResult`, `Open`, `SaveAs`"},
        {"unknown variant as object", R"({"GoTo":{"page":1}})",
         "unknown variant `GoTo`, expected one of `PreviousPage`, `NextPage`, `ZoomIn`, `ZoomOut`, "
         "`FitPage`, `FitWidth`, `ToggleSidebar`, `ToggleRail`, `OpenSearch`, `GoToPage`, "
         "`GoToSearchResult`, `Open`, `SaveAs`"},
        {"missing field", R"({"GoToPage":{}})", "missing field `page`"},
        {"missing one of several",
         R"({"GoToSearchResult":{"query":"a","whole_word":true,"index":0,"page":1}})",
         "missing field `case_sensitive`"},
        {"duplicate field", R"({"GoToPage":{"page":1,"page":2}})", "duplicate field `page`"},
        {"text for a number", R"({"GoToPage":{"page":"2"}})", "invalid type: string \"2\", expected u64"},
        {"negative page", R"({"GoToPage":{"page":-1}})", "invalid value: integer `-1`, expected u64"},
        {"fractional page", R"({"GoToPage":{"page":2.5}})",
         "invalid type: floating point `2.5`, expected u64"},
        {"number for a boolean",
         R"({"GoToSearchResult":{"query":"a","whole_word":1,"case_sensitive":false,"index":0,"page":1}})",
         "invalid type: integer `1`, expected a boolean"},
        {"number for a path", R"({"Open":{"path":5}})", "invalid type: integer `5`, expected a string"},
        {"fields of a unit variant", R"({"NextPage":{}})", "invalid type: map, expected unit"},
        {"bare name of a variant with fields", R"("GoToPage")",
         "invalid type: unit variant, expected struct variant"},
        {"array of the wrong length", R"({"GoToPage":[1,2]})",
         "invalid length 2, expected struct variant PdfOperation::GoToPage with 1 element"},
        {"fields not an object", R"({"GoToSearchResult":"x"})",
         "invalid type: string \"x\", expected struct variant PdfOperation::GoToSearchResult with 5 "
         "elements"},
        {"not an operation", "5", "invalid type: integer `5`, expected enum PdfOperation"},
        {"two members", R"({"NextPage":null,"ZoomIn":null})",
         "invalid length 2, expected map with a single key"},
    };
    for (const auto& c : cases) {
        auto decoded = decode_operation(kOperationType, c.json);
        ASSERT_FALSE(decoded) << c.name;
        EXPECT_EQ(decoded.error().message, c.message) << c.name;
    }
    // Empty input, trailing text after a valid value and truncated JSON must fail too, though only
    // a non-empty message is required.
    for (const std::string json : {"", "\"NextPage\" x", "{\"GoToPage\":"}) {
        auto decoded = decode_operation(kOperationType, json);
        ASSERT_FALSE(decoded) << json;
        EXPECT_FALSE(decoded.error().message.empty()) << json;
    }
}

// Any other operation type, including the empty one and a differently versioned name, succeeds
// with an empty optional. The text is not parsed, as the invalid JSON body shows.
TEST(PdfOperationCodec, OtherOperationTypesAreNotHandledAndNotRead) {
    for (std::string_view type : {"pdf_viewer.action", "", "pdf_viewer.operation.v2"}) {
        auto decoded = decode_operation(type, "not json at all");
        ASSERT_TRUE(decoded) << type;
        EXPECT_FALSE(decoded->has_value()) << type;
    }
}

}  // namespace
}  // namespace pdf_viewer::app
