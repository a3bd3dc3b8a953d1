/*
 * Tests the text codec for PdfViewerAction: encode_action_text must write each variant as a
 * single-key object named after the variant, and decode_action must read it back as an equal
 * action, accept looser forms and reject bad input with one exact error message. Table-driven
 * cases pair each input with its expected output. The loops feed every case to the encoder or
 * decoder and tag each failure with the case name. Further tests cap the nesting depth and decode
 * from an nlohmann::json value that is already parsed.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "document/action_codec.h"

namespace pdf_viewer::document {
namespace {

// A 64-character hash shared by every import record, so the expected JSON can be built from it by
// concatenation.
const std::string kHash(64, 'a');

// Every import record in these tests is the same, so one builder here and one expected JSON string
// (imported, below) serve all cases.
ImportedPage imported_page() { return ImportedPage{kHash, "pdf", 2, 612000, 792000}; }

// One round-trip case: the action, and the exact text it must encode to and decode from.
struct EncodeCase {
    const char* name;
    PdfViewerAction action;
    std::string json;
};

// Encoding writes fields in a fixed order, whole numbers in float fields with a trailing .0 (x 2
// becomes 2.0), and an absent optional as null. The date of CreateNote and AddReply differs: it is
// left out entirely when absent and written last when set.
TEST(ActionCodec, EncodesEveryVariantWithFieldsInOrderAndNullForAbsent) {
    // Expected text of imported_page(), spliced into the cases that carry an import record.
    const std::string imported =
        R"({"hash":")" + kHash + R"(","kind":"pdf","page":2,"width_milli":612000,"height_milli":792000})";
    // The cases cover every variant, optional fields both absent and present, and a body with
    // escaped quotes, so quoting and null handling are pinned down.
    const std::vector<EncodeCase> cases = {
        {"duplicate", DuplicatePagePlan{"source-1", "page-x", 1, std::nullopt},
         R"({"DuplicatePagePlan":{"id":"source-1","new_id":"page-x","source_page":1,"imported":null}})"},
        {"duplicate imported", DuplicatePagePlan{"import-1", "page-y", 2, imported_page()},
         R"({"DuplicatePagePlan":{"id":"import-1","new_id":"page-y","source_page":2,"imported":)" + imported + "}}"},
        {"import", ImportPages{"source-2", {PagePlanEntry{"import-1", 2, imported_page()}}},
         R"({"ImportPages":{"after_id":"source-2","pages":[{"id":"import-1","source_page":2,"imported":)" +
             imported + "}]}}"},
        {"delete page", DeletePagePlan{"source-3"}, R"({"DeletePagePlan":{"id":"source-3"}})"},
        {"move without anchor", MovePagePlan{"source-3", std::nullopt},
         R"({"MovePagePlan":{"id":"source-3","after_id":null}})"},
        {"highlight", AddAnnotation{"a1", 2, HighlightGeom{1.5, 2, 30, 4}, "green", "Ann"},
         R"({"AddAnnotation":{"id":"a1","page":2,"geom":{"Highlight":{"x":1.5,"y":2.0,"w":30.0,"h":4.0}},"color":"green","author":"Ann"}})"},
        {"ink", AddAnnotation{"a2", 1, InkGeom{{{1, 2}, {3.25, 4}}}, "blue", "Bo"},
         R"({"AddAnnotation":{"id":"a2","page":1,"geom":{"Ink":{"points":[[1.0,2.0],[3.25,4.0]]}},"color":"blue","author":"Bo"}})"},
        {"note geom", AddAnnotation{"a3", 1, NoteGeom{5, 6}, "pink", "Cy"},
         R"({"AddAnnotation":{"id":"a3","page":1,"geom":{"Note":{"x":5.0,"y":6.0}},"color":"pink","author":"Cy"}})"},
        {"colour", SetAnnotationColor{"a1", "purple"}, R"({"SetAnnotationColor":{"id":"a1","color":"purple"}})"},
        {"position", SetAnnotationPosition{"a1", 7, -8.5},
         R"({"SetAnnotationPosition":{"id":"a1","x":7.0,"y":-8.5}})"},
        {"delete annotation", DeleteAnnotation{"a1"}, R"({"DeleteAnnotation":{"id":"a1"}})"},
        {"note", CreateNote{"n1", "c1", 3, 10, 20, "yellow", "Di", -5, ""},
         R"({"CreateNote":{"anno_id":"n1","comment_id":"c1","page":3,"x":10.0,"y":20.0,"color":"yellow","author":"Di","created":-5,"body":""}})"},
        {"body", SetCommentBody{"c1", "text \"quoted\""},
         R"({"SetCommentBody":{"id":"c1","body":"text \"quoted\""}})"},
        {"resolved", SetCommentResolved{"c1", true}, R"({"SetCommentResolved":{"id":"c1","resolved":true}})"},
        {"reply", AddReply{"c1", "r1", "Ed", "ok"},
         R"({"AddReply":{"comment_id":"c1","id":"r1","author":"Ed","body":"ok"}})"},
        {"dated note", CreateNote{"n1", "c1", 3, 10, 20, "yellow", "Di", 7, "Hi", "2026-12-13"},
         R"({"CreateNote":{"anno_id":"n1","comment_id":"c1","page":3,"x":10.0,"y":20.0,"color":"yellow","author":"Di","created":7,"body":"Hi","date":"2026-12-13"}})"},
        {"dated reply", AddReply{"c1", "r1", "Ed", "ok", "2026-12-13"},
         R"({"AddReply":{"comment_id":"c1","id":"r1","author":"Ed","body":"ok","date":"2026-12-13"}})"},
        {"delete comment", DeleteComment{"c1"}, R"({"DeleteComment":{"id":"c1"}})"},
        {"typed signature", AddSignature{"s1", 1, 1, 2, 180, 56, "Flo", "2026-01-02", std::nullopt},
         R"({"AddSignature":{"id":"s1","page":1,"x":1.0,"y":2.0,"w":180.0,"h":56.0,"signer":"Flo","date":"2026-01-02","strokes":null}})"},
        {"drawn signature", AddSignature{"s2", 1, 0, 0, 1, 1, "G", "d", std::vector<Stroke>{{{1, 1}}, {}}},
         R"({"AddSignature":{"id":"s2","page":1,"x":0.0,"y":0.0,"w":1.0,"h":1.0,"signer":"G","date":"d","strokes":[[[1.0,1.0]],[]]}})"},
        {"delete signature", DeleteSignature{"s1"}, R"({"DeleteSignature":{"id":"s1"}})"},
    };
    // Each case is checked both ways, as exact encoder text and as that same text decoded back to
    // an equal action, so the two directions cannot drift apart.
    for (const auto& c : cases) {
        EXPECT_EQ(encode_action_text(c.action), c.json) << c.name;
        auto decoded = decode_action(c.json);
        // ASSERT stops at the first case that fails to decode, because dereferencing the result on
        // the next line would be invalid.
        ASSERT_TRUE(decoded) << c.name << ": " << decoded.error().message;
        EXPECT_EQ(*decoded, c.action) << c.name;
    }
}

// A decode-only case: text the encoder would never write but the decoder accepts, paired with the
// action it must yield.
struct DecodeCase {
    const char* name;
    std::string json;
    PdfViewerAction expected;
};

// The decoder accepts more than the encoder writes: fields in any order, unknown members skipped,
// missing optional fields read as absent, positional arrays instead of objects at every record
// level, and integers where floats are expected.
TEST(ActionCodec, DecodesLenientForms) {
    // Boundary numbers are included: 18446744073709551615, the largest u64, is accepted as a float
    // coordinate and INT64_MIN as created. The AddReply and CreateNote arrays take their date as
    // an optional last element.
    const std::vector<DecodeCase> cases = {
        {"missing optional anchor", R"({"ImportPages":{"pages":[]}})", ImportPages{std::nullopt, {}}},
        {"fields in any order, unknown member ignored",
         R"( {"SetCommentResolved":{"note":1,"resolved":false,"id":"c"}} )", SetCommentResolved{"c", false}},
        {"array form", R"({"MovePagePlan":["p",null]})", MovePagePlan{"p", std::nullopt}},
        {"array form of records",
         R"({"ImportPages":[null,[["i",1,[")" + kHash + R"(","image",1,5,6]]]]})",
         ImportPages{std::nullopt, {PagePlanEntry{"i", 1, ImportedPage{kHash, "image", 1, 5, 6}}}}},
        {"integers for floats", R"({"SetAnnotationPosition":{"id":"a","x":3,"y":18446744073709551615}})",
         SetAnnotationPosition{"a", 3, 18446744073709551615.0}},
        {"geom array form", R"({"AddAnnotation":{"id":"a","page":1,"geom":{"Note":[1,2]},"color":"c","author":""}})",
         AddAnnotation{"a", 1, NoteGeom{1, 2}, "c", ""}},
        {"largest created", R"({"CreateNote":["a","c",1,0,0,"","",-9223372036854775808,""]})",
         CreateNote{"a", "c", 1, 0, 0, "", "", INT64_MIN, ""}},
        // Senders from before dates: the array form without them, or a null.
        {"reply array from before dates", R"({"AddReply":["c","r","A","b"]})", AddReply{"c", "r", "A", "b"}},
        {"dated reply array", R"({"AddReply":["c","r","A","b","2026-12-13"]})",
         AddReply{"c", "r", "A", "b", "2026-12-13"}},
        {"dated note array", R"({"CreateNote":["a","c",1,0,0,"","",1,"","2026-12-13T08:05Z"]})",
         CreateNote{"a", "c", 1, 0, 0, "", "", 1, "", "2026-12-13T08:05Z"}},
        {"null date", R"({"AddReply":{"comment_id":"c","id":"r","author":"A","body":"b","date":null}})",
         AddReply{"c", "r", "A", "b"}},
    };
    // Only decoding is checked here, because the encoder writes the canonical form instead.
    for (const auto& c : cases) {
        auto decoded = decode_action(c.json);
        ASSERT_TRUE(decoded) << c.name << ": " << decoded.error().message;
        EXPECT_EQ(*decoded, c.expected) << c.name;
    }
}

// One rejection case. The message is compared exactly unless prefix is set, which is used for
// parse errors from the JSON library whose full text is not pinned.
struct ErrorCase {
    const char* name;
    std::string json;
    std::string message;  // exact, or a prefix when `prefix` is set
    bool prefix = false;
};

// Every failure reports one message in a fixed format. Type errors name the value found and the
// type expected (u64 for page, u32 for width_milli, i64 for created), record errors name the
// missing or duplicate field, and array forms report the dated length (10 for CreateNote, 5 for
// AddReply) even though the 9- and 4-element forms without a date decode.
TEST(ActionCodec, RejectsMalformedActionsWithTheDecoderMessage) {
    // The nested import record lacks height_milli, so the error must come from the inner record
    // and not from the action.
    const std::string dup_imported = R"({"DuplicatePagePlan":{"id":"a","new_id":"b","source_page":1,"imported":{"hash":"h","kind":"pdf","page":1,"width_milli":1}}})";
    // A duplicate key is refused even when its first occurrence is null, and the unknown-variant
    // message lists all fifteen action names in a fixed order.
    const std::vector<ErrorCase> cases = {
        {"page as float", R"({"AddAnnotation":{"id":"a","page":1.0,"geom":{"Note":{"x":0,"y":0}},"color":"","author":""}})",
         "invalid type: floating point `1.0`, expected u64"},
        {"negative page", R"({"AddAnnotation":{"id":"a","page":-1,"geom":{"Note":{"x":0,"y":0}},"color":"","author":""}})",
         "invalid value: integer `-1`, expected u64"},
        {"text for number", R"({"SetAnnotationPosition":{"id":"a","x":"1","y":0}})",
         "invalid type: string \"1\", expected f64"},
        {"number for text", R"({"DeleteAnnotation":{"id":5}})", "invalid type: integer `5`, expected a string"},
        {"bool as number", R"({"SetCommentResolved":{"id":"a","resolved":1}})",
         "invalid type: integer `1`, expected a boolean"},
        {"width beyond 32 bits", R"({"ImportPages":{"pages":[{"id":"i","source_page":1,"imported":{"hash":"h","kind":"pdf","page":1,"width_milli":4294967296,"height_milli":1}}]}})",
         "invalid value: integer `4294967296`, expected u32"},
        {"created beyond i64", R"({"CreateNote":["a","c",1,0,0,"","",9223372036854775808,""]})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"point of three", R"({"AddAnnotation":{"id":"a","page":1,"geom":{"Ink":{"points":[[1,2,3]]}},"color":"","author":""}})",
         "invalid length 3, expected a tuple of size 2"},
        {"point not an array", R"({"AddAnnotation":{"id":"a","page":1,"geom":{"Ink":{"points":[{}]}},"color":"","author":""}})",
         "invalid type: map, expected a tuple of size 2"},
        {"missing nested field", dup_imported, "missing field `height_milli`"},
        {"missing field", R"({"MovePagePlan":{"after_id":"x"}})", "missing field `id`"},
        {"duplicate field", R"({"DeletePagePlan":{"id":"a","id":"b"}})", "duplicate field `id`"},
        {"duplicate optional given as null", R"({"MovePagePlan":{"id":"a","after_id":null,"after_id":"b"}})",
         "duplicate field `after_id`"},
        {"unknown variant", R"({"Frobnicate":{}})",
         "unknown variant `Frobnicate`, expected one of `DuplicatePagePlan`, `ImportPages`, `DeletePagePlan`, "
         "`MovePagePlan`, `AddAnnotation`, `SetAnnotationColor`, `SetAnnotationPosition`, `DeleteAnnotation`, "
         "`CreateNote`, `SetCommentBody`, `SetCommentResolved`, `AddReply`, `DeleteComment`, `AddSignature`, "
         "`DeleteSignature`"},
        {"unknown geometry", R"({"AddAnnotation":{"id":"a","page":1,"geom":{"Circle":{}},"color":"","author":""}})",
         "unknown variant `Circle`, expected one of `Highlight`, `Ink`, `Note`"},
        {"action array too short", R"({"CreateNote":["a"]})",
         "invalid length 1, expected struct variant PdfViewerAction::CreateNote with 10 elements"},
        {"array longer than with its date", R"({"CreateNote":["a","c",1,0,0,"","",1,"","d","e"]})",
         "invalid length 11, expected struct variant PdfViewerAction::CreateNote with 10 elements"},
        {"reply array short of its body", R"({"AddReply":["c","r","A"]})",
         "invalid length 3, expected struct variant PdfViewerAction::AddReply with 5 elements"},
        {"date not text", R"({"AddReply":{"comment_id":"c","id":"r","author":"A","body":"b","date":5}})",
         "invalid type: integer `5`, expected a string"},
        {"single-field array too long", R"({"DeletePagePlan":["a","b"]})",
         "invalid length 2, expected struct variant PdfViewerAction::DeletePagePlan with 1 element"},
        {"ink array", R"({"AddAnnotation":{"id":"a","page":1,"geom":{"Ink":[]},"color":"","author":""}})",
         "invalid length 0, expected struct variant AnnoGeom::Ink with 1 element"},
        {"highlight array", R"({"AddAnnotation":{"id":"a","page":1,"geom":{"Highlight":[1]},"color":"","author":""}})",
         "invalid length 1, expected struct variant AnnoGeom::Highlight with 4 elements"},
        {"note array", R"({"AddAnnotation":{"id":"a","page":1,"geom":{"Note":[]},"color":"","author":""}})",
         "invalid length 0, expected struct variant AnnoGeom::Note with 2 elements"},
        {"entry array", R"({"ImportPages":{"pages":[["i",1]]}})",
         "invalid length 2, expected struct PagePlanEntry with 3 elements"},
        {"imported array", R"({"DuplicatePagePlan":["a","b",1,["h"]]})",
         "invalid length 1, expected struct ImportedPage with 5 elements"},
        {"variant fields not a struct", R"({"DeletePagePlan":"a"})",
         "invalid type: string \"a\", expected struct variant PdfViewerAction::DeletePagePlan with 1 element"},
        {"bare variant name", R"("DeletePagePlan")", "invalid type: unit variant, expected struct variant"},
        {"two members", R"({"DeletePagePlan":{"id":"a"},"DeleteAnnotation":{"id":"a"}})",
         "invalid length 2, expected map with a single key"},
        {"trailing characters", R"({"DeletePagePlan":{"id":"a"}} x)", "[json.exception.parse_error.101]", true},
        {"syntax", R"({"DeletePagePlan":{"id":)", "[json.exception.parse_error.101]", true},
        {"empty text", "", "[json.exception.parse_error.101]", true},
    };
    for (const auto& c : cases) {
        auto decoded = decode_action(c.json);
        ASSERT_FALSE(decoded) << c.name;
        // rfind(message, 0) can only match at position 0, so it returns 0 exactly when the
        // decoder's message starts with the expected prefix.
        if (c.prefix)
            EXPECT_EQ(decoded.error().message.rfind(c.message, 0), 0u) << c.name << ": " << decoded.error().message;
        else
            EXPECT_EQ(decoded.error().message, c.message) << c.name;
    }
}

// Depth counts every object and array: 128 levels decode, and 129 fail with a fixed message.
TEST(ActionCodec, NestingIsLimitedTo128Levels) {
    // For nested(128), the action object and its fields object plus 126 opening and 126 closing
    // brackets make exactly 128 levels.
    auto nested = [](int depth) {
        // The action object and its fields object are two levels; the rest
        // nest inside an ignored member.
        return R"({"DeletePagePlan":{"id":"a","x":)" + std::string(depth - 2, '[') + std::string(depth - 2, ']') + "}}";
    };
    EXPECT_TRUE(decode_action(nested(128)));
    auto too_deep = decode_action(nested(129));
    ASSERT_FALSE(too_deep);
    // The depth message is compared exactly, unlike the parse errors that are checked by prefix.
    EXPECT_EQ(too_deep.error().message, "recursion limit exceeded");
    // Far deeper input fails the same way instead of exhausting the stack.
    EXPECT_FALSE(decode_action(std::string(100000, '[')));
}

// decode_action_value skips text parsing and applies the same rules to a value that is already
// parsed. A top-level array is not an action and fails.
TEST(ActionCodec, DecodesFromAParsedValue) {
    auto value = nlohmann::json::parse(R"({"DeleteSignature":{"id":"s"}})");
    auto decoded = decode_action_value(value);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, PdfViewerAction{DeleteSignature{"s"}});
    EXPECT_FALSE(decode_action_value(nlohmann::json::array()));
}

}  // namespace
}  // namespace pdf_viewer::document
