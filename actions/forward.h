#pragma once
// Forward declarations of the application's action surface.

namespace pdf_viewer::actions {}
