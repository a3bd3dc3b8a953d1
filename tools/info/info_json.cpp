/*
 * Turns engine results into JSON objects for the info tool: an opened document's backend, names,
 * page sizes, unreadable pages and outline; a text layer with one box per character; and a list of
 * search matches with their count. Page numbers written by the page-size and match code start at
 * 1; outline pages are written as the engine stores them.
 */
#include "tools/info/info_json.h"

namespace pdf_viewer::tools {

using nlohmann::json;

json json_from_open_result(const engine::OpenResult& open) {
    json sizes = json::array();
    json unreadable = json::array();
    // Only the native backend has a per-page list with unreadable flags; the other backend takes
    // sizes from the display pages and always reports an empty unreadable list.
    if (open.backend == engine::Backend::Native) {
        for (std::size_t i = 0; i < open.page_list.size(); ++i) {
            const auto& page = open.page_list[i];
            // Each size is written as a two-element array, [width, height].
            sizes.push_back({page.size.width, page.size.height});
            // Stored one-based, so the first page appears as 1.
            if (page.unreadable) unreadable.push_back(i + 1);
        }
    } else {
        for (const auto& page : open.display.pages) sizes.push_back({page.size.width, page.size.height});
    }
    json outline = json::array();
    for (const auto& entry : open.outline)
        outline.push_back({{"title", entry.title}, {"page", entry.page}, {"depth", entry.depth}});
    // page_count is taken before sizes is moved into page_sizes, so it always equals that array's
    // length.
    return json{
        {"backend", open.backend == engine::Backend::Native ? "native" : "fallback"},
        {"display_name", open.display_name},
        {"title", open.display.title},
        {"byline", open.display.byline},
        {"subject", open.subject},
        {"page_count", sizes.size()},
        {"page_sizes", std::move(sizes)},
        {"unreadable_pages", std::move(unreadable)},
        {"outline", std::move(outline)},
    };
}

json json_from_text_layer(const engine::TextLayer& layer) {
    json chars = json::array();
    for (const auto& ch : layer.chars) {
        // offset is the character's position in layer.text, linking each box to its text.
        chars.push_back({{"x", ch.x},
                         {"y", ch.y},
                         {"width", ch.width},
                         {"height", ch.height},
                         {"offset", ch.offset},
                         {"codepoint", ch.code_point}});
    }
    return json{{"text", layer.text}, {"chars", std::move(chars)}};
}

json json_from_matches(const std::vector<engine::PageMatch>& matches) {
    json list = json::array();
    for (const auto& match : matches)
        list.push_back({{"page", match.page + 1}, {"start", match.range.start}, {"end", match.range.end}});
    return json{{"count", matches.size()}, {"matches", std::move(list)}};
}

}  // namespace pdf_viewer::tools
