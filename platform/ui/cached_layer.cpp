/*
 * Keeps one offscreen ARGB image per layer. draw repaints it through the caller's painter only
 * when the stamp or the device size has changed; otherwise it just copies the kept pixels into the
 * scene.
 */
#include "platform/ui/cached_layer.h"

#include <cairo.h>

#include <atomic>
#include <cmath>

#include "platform/ui/scene.h"

namespace kesa_ui {

std::uint64_t next_generation() {
    static std::atomic<std::uint64_t> counter{0};
    // Starts at 1 and needs only uniqueness, so relaxed ordering suffices.
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}


void CachedLayer::draw(Scene& scene, const Rect& dest, std::uint64_t stamp, const Painter& paint) {
    if (dest.is_empty()) return;
    const Scene::DeviceRect device = scene.device_rect(dest);
    if (device.width <= 0 || device.height <= 0) return;
    const bool same_size = m_surface && cairo_image_surface_get_width(m_surface.get()) == device.width &&
                           cairo_image_surface_get_height(m_surface.get()) == device.height;
    if (!same_size || stamp != m_stamp) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, device.width, device.height);
        // On a failed allocation the cache is dropped and nothing is drawn this frame; the missing
        // surface forces a fresh attempt next time.
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            m_surface.reset();
            return;
        }
        cairo_t* cr = cairo_create(surface);
        // Logical units in, device pixels out, whatever scale `dest` had.
        cairo_scale(cr, device.width / dest.width(), device.height / dest.height());
        {
            // Scoped so the scene is gone before its context is destroyed.
            Scene layer(cr);
            paint(layer);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        m_surface.reset(surface, cairo_surface_destroy);
        m_stamp = stamp;
    }
    scene.copy_device_pixels(m_surface.get(), device);
}

std::size_t CachedLayer::byte_size() const {
    if (!m_surface) return 0;
    return std::size_t(cairo_image_surface_get_stride(m_surface.get())) *
           std::size_t(cairo_image_surface_get_height(m_surface.get()));
}

}  // namespace kesa_ui
