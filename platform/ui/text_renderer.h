#pragma once
// Measures and draws text with Pango. Built layouts are cached across frames,
// keyed by text, font, size, weight and wrapping, so a steady frame does no
// shaping. Sizes are logical pixels.
// Thread: UI thread only.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/geometry.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace kesa_ui {

class Scene;

enum class Weight : int { Regular = 0, Medium = 1, Semibold = 2, Bold = 3 };
enum class TextAlign { Start, Centre, End };

struct TextStyle {
    TextStyle() = default;
    explicit TextStyle(double size_, Weight weight_ = Weight::Regular) : size(size_), weight(weight_) {}
    // A block wrapped to `wrap_width_` and aligned within it.
    static TextStyle wrapped(double size_, double wrap_width_, TextAlign align_) {
        TextStyle style(size_);
        style.wrap_width = wrap_width_;
        style.align = align_;
        return style;
    }

    double size = 14;
    Weight weight = Weight::Regular;
    double wrap_width = 0;  // > 0 wraps at word boundaries to this width
    TextAlign align = TextAlign::Start;  // alignment of wrapped lines within wrap_width
    std::string family;  // empty: the renderer's UI family
};

// Whether a font family of that name is installed (checked at start-up).
bool font_available(std::string_view family);

class TextRenderer {
public:
    explicit TextRenderer(std::string family = "Inter", std::size_t cache_capacity = kDefaultCapacity);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    static constexpr std::size_t kDefaultCapacity = 512;

    // The logical size of one line (or of the wrapped block for a styled run).
    Size measure(std::string_view text, double size);
    Size measure_weighted(std::string_view text, double size, Weight weight);
    Size measure_styled(std::string_view text, const TextStyle& style);

    // Draws with the run's top-left at `origin`.
    void draw_text(Scene& scene, std::string_view text, Point origin, Color color, double size);
    void draw_text_weighted(Scene& scene, std::string_view text, Point origin, Color color,
                            double size, Weight weight);
    void draw_text_styled(Scene& scene, std::string_view text, Point origin, Color color,
                          const TextStyle& style);

    // The x of the caret before the character at `byte_index` of one
    // unwrapped line of valid UTF-8 `text`, from the run's left edge;
    // text.size() gives the end of the run. The index is clamped to the text.
    double index_to_x(std::string_view text, const TextStyle& style, std::size_t byte_index);

    // The logical box of every character of `text` laid out with `style`,
    // relative to the run's top-left, in text order. `offset` is the byte
    // offset of the character in `text`; text that is not valid UTF-8 gives
    // no boxes.
    struct CharBox {
        std::size_t offset = 0;
        std::uint32_t code_point = 0;
        Rect box;
    };
    std::vector<CharBox> char_boxes(std::string_view text, const TextStyle& style);

    // Multiplies every size by `scale` (accessibility text scaling); clears the cache.
    void set_text_scale(double scale);
    double text_scale() const { return m_text_scale; }
    const std::string& family() const { return m_family; }

    struct CacheStats {
        std::uint64_t hits = 0;
        std::uint64_t misses = 0;  // layouts built
        std::size_t entries = 0;
    };
    CacheStats cache_stats() const { return {m_hits, m_misses, m_index.size()}; }

private:
    struct Entry;
    PangoLayout* ensure_layout(std::string_view text, const TextStyle& style);

    std::string m_family;
    std::size_t m_capacity;
    double m_text_scale = 1.0;
    PangoContext* m_context = nullptr;  // owned
    // Least recently used at the back; the index points into the list.
    std::list<Entry> m_entries;
    std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
    std::uint64_t m_hits = 0;
    std::uint64_t m_misses = 0;
};

}  // namespace kesa_ui
