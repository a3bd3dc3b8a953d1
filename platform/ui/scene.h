#pragma once
// The drawing interface every widget paints through. It wraps a cairo_t so
// that the same drawing code serves the GTK window and the headless PNG
// harness; drawing code never touches Cairo itself.
// Thread: the thread that owns the target surface (the UI thread).

#include "platform/ui/color.h"
#include "platform/ui/geometry.h"
#include "platform/ui/image.h"
#include "platform/ui/path.h"

#include <vector>

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;
typedef struct _cairo_surface cairo_surface_t;

namespace kesa_ui {
class PreparedImage;
}

namespace kesa_ui {

class Scene {
public:
    // `cr` is borrowed: the host owns it and keeps it alive while the scene is used.
    explicit Scene(cairo_t* cr);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void fill_rect(const Rect& rect, Color color);
    void stroke_rect(const Rect& rect, Color color, double width);
    void fill_rounded_rect(const Rect& rect, double radius, Color color);
    void stroke_rounded_rect(const Rect& rect, double radius, Color color, double width);
    void fill_circle(Point centre, double radius, Color color);
    void stroke_circle(Point centre, double radius, Color color, double width);
    void fill_path(const Path& path, Color color);
    void stroke_path(const Path& path, const StrokeStyle& style, Color color);

    // Clips, alpha layers and transforms nest; every push needs its pop.
    void push_clip(const Rect& rect);
    void push_clip_rounded(const Rect& rect, double radius);
    void pop_clip();
    // Everything drawn until the matching pop_alpha is composited with `alpha`.
    void push_alpha(double alpha);
    void pop_alpha();
    void push_transform(const Transform& transform);
    void pop_transform();

    // Draws `image` scaled into `dest` (converting its pixels on every call).
    void draw_image(const RgbaImage& image, const Rect& dest, ImageFilter filter);
    // Draws an image converted beforehand, scaled into `dest`.
    void draw_prepared(const PreparedImage& image, const Rect& dest, ImageFilter filter);

    // A rectangle in the target's device pixels, snapped to whole pixels.
    struct DeviceRect {
        double left = 0, top = 0;
        int width = 0, height = 0;
    };
    DeviceRect device_rect(const Rect& rect) const;
    // Copies `pixels` (a surface of at.width × at.height) to `at`, one device
    // pixel for one, within the current clip.
    void copy_device_pixels(cairo_surface_t* pixels, const DeviceRect& at);

    // Shows a built Pango layout with its top-left at `origin`. For the text
    // renderer; widgets draw text through TextRenderer.
    void show_layout(PangoLayout* layout, Point origin, Color color);

private:
    void set_color(Color color);
    void rounded_rect_path(const Rect& rect, double radius);
    enum class LayerKind { Saved, Group };
    struct Layer {
        LayerKind kind;
        double alpha;  // for groups: the opacity applied when the group is popped
    };
    void pop_layer(LayerKind expected);

    cairo_t* m_cr;  // borrowed from the host
    std::vector<Layer> m_layers;  // unbalanced pushes are unwound in the destructor
};

}  // namespace kesa_ui
