// Document::to_json: a deterministic JSON view (map keys sorted), used by
// tests and tools to compare replicas.
#include <algorithm>

#include "platform/crdt/document_state.h"

namespace crdt {
namespace {

// Deeper nesting only comes from hostile input; cut it off rather than
// overflow the stack.
constexpr int kMaxDepth = 256;

void append_string(std::string& out, std::string_view s) {
    out.push_back('"');
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20)
                    out += fmt::format("\\u{:04x}", c);
                else
                    out.push_back(ch);
        }
    }
    out.push_back('"');
}

void append_scalar(std::string& out, const Scalar& v) {
    // The cases follow the alternative order of Scalar: null, string, signed, unsigned, double,
    // and bool for the rest.
    switch (v.index()) {
        case 0: out += "null"; break;
        case 1: append_string(out, std::get<std::string>(v)); break;
        case 2: out += fmt::format("{}", std::get<std::int64_t>(v)); break;
        case 3: out += fmt::format("{}", std::get<std::uint64_t>(v)); break;
        case 4: {
            double d = std::get<double>(v);
            // JSON has no NaN or infinity, so those print as null.
            if (!std::isfinite(d)) {
                out += "null";
                break;
            }
            // For 3.0 this yields "3", which the check below turns into "3.0"; 0.5 already holds a
            // dot and needs nothing added.
            std::string text = fmt::format("{}", d);
            // Keep doubles distinguishable from integers in the view.
            if (text.find_first_of(".e") == std::string::npos) text += ".0";
            out += text;
            break;
        }
        default: out += std::get<bool>(v) ? "true" : "false"; break;
    }
}

void append_object(std::string& out, const Object& obj, int depth);

// A scalar is checked before a child. A child past kMaxDepth levels is written as null, so the
// view stays valid JSON and recursion stays bounded.
void append_value(std::string& out, const Scalar* scalar, const Object* child, int depth) {
    if (scalar)
        append_scalar(out, *scalar);
    else if (child && depth < kMaxDepth)
        append_object(out, *child, depth + 1);
    else
        out += "null";
}

void append_object(std::string& out, const Object& obj, int depth) {
    if (obj.kind == ObjKind::List) {
        out.push_back('[');
        bool first = true;
        for (const ListElem* e : obj.list->visible()) {
            if (!first) out.push_back(',');
            first = false;
            append_value(out, e->scalar, e->child, depth);
        }
        out.push_back(']');
        return;
    }
    std::vector<const Register*> entries;
    for (const Register& reg : obj.map.entries())
        if (reg.present()) entries.push_back(&reg);
    // Registers are stored in the order their keys were first seen, so the entries are sorted by
    // key to make the output the same on replicas that saw keys in different orders.
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return *a->key < *b->key; });
    out.push_back('{');
    bool first = true;
    for (const auto* entry : entries) {
        if (!first) out.push_back(',');
        first = false;
        append_string(out, *entry->key);
        out.push_back(':');
        append_value(out, entry->scalar(), entry->child(), depth);
    }
    out.push_back('}');
}

}  // namespace

std::string Document::to_json() const {
    std::string out;
    // OpId{} is the root map's key, so the view always starts at the root with depth 0.
    append_object(out, *m_state->find_object(OpId{}), 0);
    return out;
}

}  // namespace crdt
