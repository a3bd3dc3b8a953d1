/*
 * Checks a view-state JSON string against fixed bounds and returns a message for the first bound
 * it breaks, testing zoom, then page count, then current page, then search hit. If all hold, it
 * returns nullopt. A missing zoom or page count becomes a sentinel that fails (NaN or -1). A
 * missing search count becomes 0, which means there are no results to check.
 */
#include "tests/monkey/view_bounds.h"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace pdf_viewer::monkey {
namespace {

// A member's number, or `missing` when it is absent or not a number.
template <class T>
T number_at(const nlohmann::json& object, const char* key, T missing) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<T>() : missing;
}

}  // namespace

std::optional<std::string> view_state_fault(std::string_view view_state) {
    // With exceptions turned off, malformed text yields a discarded value instead of throwing.
    const auto state = nlohmann::json::parse(view_state, nullptr, false);
    if (state.is_discarded() || !state.is_object()) return "the view state is not a JSON object";
    const double zoom = number_at(state, "zoom", std::nan(""));
    // Fit modes compute the zoom; a rounding step's worth past a limit is no fault.
    if (!std::isfinite(zoom) || zoom < kMinZoom * 0.999 || zoom > kMaxZoom * 1.001)
        return fmt::format("zoom {} is outside {}–{}", zoom, kMinZoom, kMaxZoom);
    const auto pages = number_at(state, "page_count", std::int64_t{-1});
    const auto current = number_at(state, "current_page", std::int64_t{-1});
    if (pages < 0) return fmt::format("page count {}", pages);
    // Zero pages means no document is open, so the current page is not checked.
    if (pages > 0 && (current < 1 || current > pages))
        return fmt::format("current page {} of {} pages", current, pages);
    const auto search_it = state.find("search");
    const nlohmann::json search = search_it != state.end() && search_it->is_object() ? *search_it : nlohmann::json::object();
    const auto count = number_at(search, "count", std::int64_t{0});
    // Only an integer hit is checked, so a null hit passes. Hits are zero-based: a count of 2
    // allows hits 0 and 1.
    if (count > 0 && search.contains("current") && search["current"].is_number_integer()) {
        const auto hit = search["current"].get<std::int64_t>();
        if (hit < 0 || hit >= count) return fmt::format("search hit {} of {}", hit, count);
    }
    return std::nullopt;
}

}  // namespace pdf_viewer::monkey
