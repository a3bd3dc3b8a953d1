#pragma once
// Forward declarations of the toolkit's types, for headers that only pass them on.
// Thread: not applicable (declarations only).

namespace kesa_ui {

struct Color;
struct DrawContext;
struct Point;
struct Rect;
struct Size;
struct Theme;
class CachedLayer;
class ContextMenu;
class FrameHarness;
class LegacyLaunchInputs;
class PageSidebar;
class PreparedImage;
class Scene;
class State;
class TextInput;
class TextRenderer;
class ViewportState;
class Widget;

}  // namespace kesa_ui
