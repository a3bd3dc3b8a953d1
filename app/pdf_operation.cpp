/*
 * Turns PdfOperation values into JSON and back. Decoding checks the type string, parses the text
 * into a JsonNode tree, matches the tag against kNames to get a variant index, and dispatches
 * through a table of per-index readers. Unit variants go through read_unit_variant; the others are
 * read with the field table in their OperationSpec. Encoding takes the name by visiting the
 * variant and the fields from OperationFields, and writes a bare name string when there are no
 * fields. kNames follows the variant's own order, so the tag index read on decoding is also the
 * index passed to std::in_place_index.
 */
#include "app/pdf_operation.h"

#include <fmt/format.h>

#include <array>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "document/json_decode.h"
#include "document/json_tree.h"

namespace pdf_viewer::app {
namespace {

using namespace document::json_decode;
using document::JsonNode;
using Json = nlohmann::ordered_json;

// Prefix of the struct-variant phrases in decoding messages, and the union name handed to
// read_enum_tag.
constexpr std::string_view kUnionName = "PdfOperation";

// The field tables of the variants that have fields, in the order of the
// struct (and of the array form).
template <class T>
struct OperationSpec;

// Only the four variants with fields have a spec. read_variant never asks for one for an empty
// type, so the primary template is left declared but undefined.
template <>
struct OperationSpec<GoToPage> {
    using T = GoToPage;
    static constexpr auto kFields = std::to_array<Field<T>>({field<T, &T::page, &read_u64>("page")});
};
template <>
struct OperationSpec<GoToSearchResult> {
    using T = GoToSearchResult;
    static constexpr auto kFields = std::to_array<Field<T>>({
        field<T, &T::query, &read_text>("query"),
        field<T, &T::whole_word, &read_bool>("whole_word"),
        field<T, &T::case_sensitive, &read_bool>("case_sensitive"),
        field<T, &T::index, &read_u64>("index"),
        field<T, &T::page, &read_u64>("page"),
    });
};
template <>
struct OperationSpec<Open> {
    using T = Open;
    static constexpr auto kFields =
        std::to_array<Field<T>>({optional_field<T, &T::path, &read_text>("path")});
};
template <>
struct OperationSpec<SaveAs> {
    using T = SaveAs;
    static constexpr auto kFields =
        std::to_array<Field<T>>({optional_field<T, &T::path, &read_text>("path")});
};

constexpr std::size_t kVariantCount = std::variant_size_v<PdfOperation>;

// Collects every alternative's kName by index, so kNames[i] names the alternative at index i;
// NextPage, the second alternative, sits at kNames[1].
template <std::size_t... I>
constexpr auto variant_names(std::index_sequence<I...>) {
    return std::array<std::string_view, sizeof...(I)>{std::variant_alternative_t<I, PdfOperation>::kName...};
}
constexpr auto kNames = variant_names(std::make_index_sequence<kVariantCount>{});

template <std::size_t I>
base::Result<PdfOperation> read_variant(const Tagged& tag) {
    using V = std::variant_alternative_t<I, PdfOperation>;
    // This has to be if constexpr: the empty alternatives have no OperationSpec, and instantiating
    // the struct branch for them would not compile.
    if constexpr (std::is_empty_v<V>) {
        TRY_STATUS(read_unit_variant(tag));
        return PdfOperation{std::in_place_index<I>};
    } else {
        const JsonNode* fields = TRY(struct_variant_fields(tag));
        constexpr auto& kFields = OperationSpec<V>::kFields;
        // For GoToPage this builds the phrase from "PdfOperation::GoToPage" and a field count of
        // 1.
        const std::string phrase =
            struct_phrase("struct variant", fmt::format("{}::{}", kUnionName, V::kName), kFields.size());
        return PdfOperation{std::in_place_index<I>, TRY(read_struct<V>(*fields, phrase, kFields))};
    }
}

template <std::size_t... I>
base::Result<PdfOperation> read_variant_at(const Tagged& tag, std::index_sequence<I...>) {
    using Reader = base::Result<PdfOperation> (*)(const Tagged&);
    // One reader per alternative, built once. tag.index comes from matching against kNames, which
    // has kVariantCount entries, the same count as this table.
    static constexpr std::array<Reader, sizeof...(I)> kReaders{&read_variant<I>...};
    return kReaders[tag.index](tag);
}

base::Result<PdfOperation> read_operation(std::string_view json) {
    const JsonNode node = TRY(document::parse_json_tree(json));
    const Tagged tag = TRY(read_enum_tag(node, kUnionName, kNames));
    return read_variant_at(tag, std::make_index_sequence<kVariantCount>{});
}

Json optional_text(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

// Each variant's fields in declaration order; none for the variants without.
struct OperationFields {
    std::optional<Json> operator()(const GoToPage& op) const { return Json{{"page", op.page}}; }
    std::optional<Json> operator()(const GoToSearchResult& op) const {
        return Json{{"query", op.query},
                    {"whole_word", op.whole_word},
                    {"case_sensitive", op.case_sensitive},
                    {"index", op.index},
                    {"page", op.page}};
    }
    std::optional<Json> operator()(const Open& op) const { return Json{{"path", optional_text(op.path)}}; }
    std::optional<Json> operator()(const SaveAs& op) const { return Json{{"path", optional_text(op.path)}}; }
    // Chosen only for the unit variants: for the four with fields, the non-template overloads
    // above match equally well and are preferred over the template.
    template <class Unit>
    std::optional<Json> operator()(const Unit&) const {
        return std::nullopt;
    }
};

}  // namespace

base::Result<std::optional<PdfOperation>> decode_operation(std::string_view type, std::string_view json) {
    if (type != kOperationType) return std::optional<PdfOperation>{};
    return std::optional<PdfOperation>{TRY(read_operation(json))};
}

Json operation_json(const PdfOperation& operation) {
    const std::string_view name =
        std::visit([](const auto& op) { return std::decay_t<decltype(op)>::kName; }, operation);
    auto fields = std::visit(OperationFields{}, operation);
    // GoToPage{7} becomes {"GoToPage":{"page":7}}, while a unit variant such as ZoomIn becomes the
    // plain string "ZoomIn".
    if (!fields) return Json(std::string(name));
    Json out = Json::object();
    out[std::string(name)] = std::move(*fields);
    return out;
}

std::string encode_operation(const PdfOperation& operation) {
    // Text that is not UTF-8 (a query typed into a broken input method, say)
    // is written with replacement characters rather than failing.
    return operation_json(operation).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace pdf_viewer::app
