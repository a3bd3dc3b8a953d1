/*
 * Decodes JSON text into review actions, annotation geometries, page-plan entries and imported
 * pages. parse_json_tree first turns the text into a JsonNode tree. Struct readers then fill
 * members from static tables of Field entries, each pairing a key with a member and a reader.
 * Unions go through read_tag, which matches the single member's name against a list of variant
 * names and returns the matching index together with the fields node. Action tables are ActionSpec
 * specializations, and each action index maps to an entry in an array of function pointers.
 */
#include <array>

#include <nlohmann/json.hpp>

#include "document/action_codec.h"
#include "document/json_decode.h"

namespace pdf_viewer::document {
namespace {

using namespace json_decode;

base::Result<ImportedPage> read_imported_page(const JsonNode& node) {
    using T = ImportedPage;
    // The table follows the struct's field order, which is the positional order the array form is
    // read in.
    static constexpr std::array<Field<T>, 5> kFields{
        field<T, &T::hash, &read_text>("hash"),
        field<T, &T::kind, &read_text>("kind"),
        field<T, &T::page, &read_u64>("page"),
        field<T, &T::width_milli, &read_u32>("width_milli"),
        field<T, &T::height_milli, &read_u32>("height_milli"),
    };
    // This phrase is what appears in length errors, e.g. "invalid length 2, expected struct
    // ImportedPage with 5 elements".
    return read_struct<T>(node, "struct ImportedPage with 5 elements", kFields);
}

base::Result<PagePlanEntry> read_page_plan_entry(const JsonNode& node) {
    using T = PagePlanEntry;
    static constexpr std::array<Field<T>, 3> kFields{
        field<T, &T::id, &read_text>("id"),
        field<T, &T::source_page, &read_u64>("source_page"),
        optional_field<T, &T::imported, &read_imported_page>("imported"),
    };
    return read_struct<T>(node, "struct PagePlanEntry with 3 elements", kFields);
}

base::Result<std::vector<PagePlanEntry>> read_page_plan_entries(const JsonNode& node) {
    // Anything other than an array is rejected with an invalid-type error expecting "a sequence".
    const auto* array = std::get_if<JsonNode::Array>(&node.value);
    if (!array) return std::unexpected(invalid_type(node, "a sequence"));
    std::vector<PagePlanEntry> out;
    out.reserve(array->size());
    // TRY returns the first failing entry's error, so the caller never receives a partly read
    // list.
    for (const auto& element : *array) out.push_back(TRY(read_page_plan_entry(element)));
    return out;
}

// Reads the fields of variant V of union U (an action or a geometry).
template <class V, std::size_t N>
base::Result<V> read_variant(const JsonNode& fields, std::string_view union_name,
                             const std::array<Field<V>, N>& field_table) {
    // The phrase names the union, the variant's kName and the field count N, so length errors say
    // which variant was expected.
    const std::string phrase =
        struct_phrase("struct variant", fmt::format("{}::{}", union_name, V::kName), N);
    return read_struct<V>(fields, phrase, field_table);
}

// This order must match the switch cases below: 0 is highlight, 1 is ink, and the default is note.
constexpr std::array<std::string_view, 3> kGeomNames{HighlightGeom::kName, InkGeom::kName,
                                                     NoteGeom::kName};

base::Result<AnnoGeom> read_anno_geom(const JsonNode& node) {
    constexpr std::string_view kUnion = "AnnoGeom";
    // read_tag rejects names that are not in kGeomNames, so the switch sees only indices from that
    // three-entry list.
    auto tag = TRY(read_tag(node, kUnion, kGeomNames));
    switch (tag.index) {
    case 0: {
        using T = HighlightGeom;
        static constexpr std::array<Field<T>, 4> kFields{
            field<T, &T::x, &read_f64>("x"), field<T, &T::y, &read_f64>("y"),
            field<T, &T::w, &read_f64>("w"), field<T, &T::h, &read_f64>("h")};
        return TRY(read_variant(*tag.fields, kUnion, kFields));
    }
    case 1: {
        using T = InkGeom;
        static constexpr std::array<Field<T>, 1> kFields{field<T, &T::points, &read_points>("points")};
        return TRY(read_variant(*tag.fields, kUnion, kFields));
    }
    // With three names, the only index that reaches this case is 2.
    default: {
        using T = NoteGeom;
        static constexpr std::array<Field<T>, 2> kFields{field<T, &T::x, &read_f64>("x"),
                                                         field<T, &T::y, &read_f64>("y")};
        return TRY(read_variant(*tag.fields, kUnion, kFields));
    }
    }
}

// The field tables of the fifteen actions, in variant order.
template <class T>
struct ActionSpec;

// std::to_array takes its size from the argument list, so each table's length always equals the
// number of fields listed. The T alias lets the field expressions name the action type.
#define PV_ACTION_FIELDS(Type, ...)                                          \
    template <>                                                              \
    struct ActionSpec<Type> {                                                \
        using T = Type;                                                      \
        static constexpr auto kFields = std::to_array<Field<T>>({__VA_ARGS__}); \
    };

// appended_field marks the date of CreateNote and AddReply as a field that may be missing from the
// end of the array form. AddSignature's date is an ordinary required field.
PV_ACTION_FIELDS(DuplicatePagePlan, field<T, &T::id, &read_text>("id"),
                 field<T, &T::new_id, &read_text>("new_id"),
                 field<T, &T::source_page, &read_u64>("source_page"),
                 optional_field<T, &T::imported, &read_imported_page>("imported"))
PV_ACTION_FIELDS(ImportPages, optional_field<T, &T::after_id, &read_text>("after_id"),
                 field<T, &T::pages, &read_page_plan_entries>("pages"))
PV_ACTION_FIELDS(DeletePagePlan, field<T, &T::id, &read_text>("id"))
PV_ACTION_FIELDS(MovePagePlan, field<T, &T::id, &read_text>("id"),
                 optional_field<T, &T::after_id, &read_text>("after_id"))
PV_ACTION_FIELDS(AddAnnotation, field<T, &T::id, &read_text>("id"),
                 field<T, &T::page, &read_u64>("page"),
                 field<T, &T::geom, &read_anno_geom>("geom"),
                 field<T, &T::color, &read_text>("color"),
                 field<T, &T::author, &read_text>("author"))
PV_ACTION_FIELDS(SetAnnotationColor, field<T, &T::id, &read_text>("id"),
                 field<T, &T::color, &read_text>("color"))
PV_ACTION_FIELDS(SetAnnotationPosition, field<T, &T::id, &read_text>("id"),
                 field<T, &T::x, &read_f64>("x"), field<T, &T::y, &read_f64>("y"))
PV_ACTION_FIELDS(DeleteAnnotation, field<T, &T::id, &read_text>("id"))
PV_ACTION_FIELDS(CreateNote, field<T, &T::anno_id, &read_text>("anno_id"),
                 field<T, &T::comment_id, &read_text>("comment_id"),
                 field<T, &T::page, &read_u64>("page"), field<T, &T::x, &read_f64>("x"),
                 field<T, &T::y, &read_f64>("y"), field<T, &T::color, &read_text>("color"),
                 field<T, &T::author, &read_text>("author"),
                 field<T, &T::created, &read_i64>("created"),
                 field<T, &T::body, &read_text>("body"),
                 appended_field<T, &T::date, &read_text>("date"))
PV_ACTION_FIELDS(SetCommentBody, field<T, &T::id, &read_text>("id"),
                 field<T, &T::body, &read_text>("body"))
PV_ACTION_FIELDS(SetCommentResolved, field<T, &T::id, &read_text>("id"),
                 field<T, &T::resolved, &read_bool>("resolved"))
PV_ACTION_FIELDS(AddReply, field<T, &T::comment_id, &read_text>("comment_id"),
                 field<T, &T::id, &read_text>("id"), field<T, &T::author, &read_text>("author"),
                 field<T, &T::body, &read_text>("body"),
                 appended_field<T, &T::date, &read_text>("date"))
PV_ACTION_FIELDS(DeleteComment, field<T, &T::id, &read_text>("id"))
PV_ACTION_FIELDS(AddSignature, field<T, &T::id, &read_text>("id"),
                 field<T, &T::page, &read_u64>("page"), field<T, &T::x, &read_f64>("x"),
                 field<T, &T::y, &read_f64>("y"), field<T, &T::w, &read_f64>("w"),
                 field<T, &T::h, &read_f64>("h"), field<T, &T::signer, &read_text>("signer"),
                 field<T, &T::date, &read_text>("date"),
                 optional_field<T, &T::strokes, &read_strokes>("strokes"))
PV_ACTION_FIELDS(DeleteSignature, field<T, &T::id, &read_text>("id"))

#undef PV_ACTION_FIELDS

template <std::size_t... I>
constexpr auto action_names(std::index_sequence<I...>) {
    // The names are taken from each alternative's kName in variant order, so the index read_tag
    // finds is also the variant index.
    return std::array<std::string_view, sizeof...(I)>{
        std::variant_alternative_t<I, PdfViewerAction>::kName...};
}
constexpr auto kActionNames =
    action_names(std::make_index_sequence<std::variant_size_v<PdfViewerAction>>{});

template <std::size_t I>
base::Result<PdfViewerAction> read_action_variant(const JsonNode& fields) {
    using V = std::variant_alternative_t<I, PdfViewerAction>;
    // in_place_index builds exactly the alternative at I, rather than choosing one by conversion.
    return PdfViewerAction{std::in_place_index<I>, TRY(read_variant(fields, "PdfViewerAction", ActionSpec<V>::kFields))};
}

template <std::size_t... I>
base::Result<PdfViewerAction> read_action_at(std::size_t index, const JsonNode& fields,
                                             std::index_sequence<I...>) {
    using Reader = base::Result<PdfViewerAction> (*)(const JsonNode&);
    // There is one reader per alternative, built once, and it is indexed by the position that
    // read_tag found in kActionNames.
    static constexpr std::array<Reader, sizeof...(I)> kReaders{&read_action_variant<I>...};
    return kReaders[index](fields);
}

base::Result<PdfViewerAction> read_action(const JsonNode& node) {
    auto tag = TRY(read_tag(node, "PdfViewerAction", kActionNames));
    return read_action_at(tag.index, *tag.fields,
                          std::make_index_sequence<std::variant_size_v<PdfViewerAction>>{});
}

}  // namespace

base::Result<PdfViewerAction> decode_action(std::string_view text) {
    // Parse errors pass through unchanged, and nothing is read until the whole text has parsed.
    return read_action(TRY(parse_json_tree(text)));
}

base::Result<PdfViewerAction> decode_action_value(const nlohmann::json& value) {
    // The value was parsed already, so repeated members are gone; the text
    // round trip applies the same rules as text input.
    std::string text;
    // dump throws on strings that are not valid UTF-8; that exception is turned into a Corrupt
    // error instead of escaping.
    try {
        text = value.dump();
    } catch (const nlohmann::json::exception& ex) {
        return base::fail(base::ErrorKind::Corrupt, ex.what());
    }
    return decode_action(std::string_view(text));
}

base::Result<AnnoGeom> decode_anno_geom(std::string_view text) {
    return read_anno_geom(TRY(parse_json_tree(text)));
}

base::Result<PagePlanEntry> decode_page_plan_entry(std::string_view text) {
    return read_page_plan_entry(TRY(parse_json_tree(text)));
}

base::Result<ImportedPage> decode_imported_page(std::string_view text) {
    return read_imported_page(TRY(parse_json_tree(text)));
}

}  // namespace pdf_viewer::document
