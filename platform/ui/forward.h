#pragma once
// Forward declarations of the toolkit's types, for headers that only pass them on.

namespace kesa_ui {

struct Color;
struct DrawContext;
struct Point;
struct Rect;
struct Size;
struct Theme;
class FrameHarness;
class LegacyLaunchInputs;
class Scene;
class State;
class TextRenderer;
class Widget;

}  // namespace kesa_ui
