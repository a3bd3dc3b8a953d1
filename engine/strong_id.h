#pragma once
// The worker's identifiers as distinct types: a client id cannot be passed
// where a request id or a raster document id is meant, nor the other way
// round. `value` is the number itself, for logs, JSON and tests.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace pdf_viewer::engine {

template <class Tag>
struct StrongId {
    std::uint64_t value = 0;  // 0 names nothing: the counters start at 1

    constexpr StrongId() = default;
    constexpr explicit StrongId(std::uint64_t number) : value(number) {}

    friend constexpr auto operator<=>(const StrongId&, const StrongId&) = default;
};

// One per client handle (application state) of the worker.
using ClientId = StrongId<struct ClientIdTag>;
// One per Open, Apply page plan, Import and Save request.
using RequestId = StrongId<struct RequestIdTag>;
// Names a raster document on the worker: the request id of the Open that made it.
using RasterDocId = StrongId<struct RasterDocIdTag>;

// The raster document an Open with this request id produces.
constexpr RasterDocId raster_doc_of(RequestId open) { return RasterDocId{open.value}; }

}  // namespace pdf_viewer::engine

template <class Tag>
struct std::hash<pdf_viewer::engine::StrongId<Tag>> {
    std::size_t operator()(const pdf_viewer::engine::StrongId<Tag>& id) const noexcept {
        return std::hash<std::uint64_t>{}(id.value);
    }
};
