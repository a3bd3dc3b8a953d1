#pragma once
// A picture of something costly to draw that stays the same from frame to
// frame (a page with its review marks): drawn once into an offscreen surface
// at the device size it shows at, then copied pixel for pixel each frame
// until its stamp or its size changes.
// Thread: UI thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace kesa_ui {

class Scene;

class CachedLayer {
public:
    // Paints the layer's content in logical units, (0, 0) at its top-left.
    using Painter = std::function<void(Scene&)>;

    // Shows the layer at `dest`, snapped to whole device pixels. When `stamp`
    // differs from the one it was painted with, or `dest` has another device
    // size, `paint` first repaints it on a transparent surface.
    void draw(Scene& scene, const Rect& dest, std::uint64_t stamp, const Painter& paint);

    std::size_t byte_size() const;

private:
    std::shared_ptr<cairo_surface_t> m_surface;
    std::uint64_t m_stamp = 0;
};

// Mixes `value` into a stamp (for building a layer's stamp from its inputs).
inline std::uint64_t stamp_mix(std::uint64_t stamp, std::uint64_t value) {
    return (stamp ^ (value + 0x9e3779b97f4a7c15ull + (stamp << 6) + (stamp >> 2))) * 0xff51afd7ed558ccdull;
}

// A number never handed out before in this process, for naming a picture or
// layout in layer stamps (an address can be reused once freed; this cannot).
std::uint64_t next_generation();

}  // namespace kesa_ui
