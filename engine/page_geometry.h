#pragma once
// Page space and PDF user space.
//
// Page space is what the viewer and the review use: points, origin at the
// top-left corner of the page as displayed (after /Rotate), y downwards.
// PDF user space is the page's own: origin wherever the page's box puts it,
// y upwards, before rotation. Every conversion between them goes through
// this frame, so pages with /Rotate or with boxes away from the origin keep
// marks and text boxes where the user sees them.

namespace pdf_viewer::engine {

struct PageSize {
    double width = 0;   // points
    double height = 0;  // points
};

// The visible box of the page in user space.
struct PageBox {
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
};

struct PageFrame {
    PageBox box;
    int quarter_turns = 0;  // clockwise display rotation: 0..3 for /Rotate 0, 90, 180, 270

    // The displayed size: the box, with width and height swapped for 90 and 270.
    PageSize displayed_size() const;
};

struct Point {
    double x = 0;
    double y = 0;
};

struct Rect {
    double x = 0;  // page space: left edge
    double y = 0;  // page space: top edge
    double width = 0;
    double height = 0;
};

// Page space (top-left origin, displayed orientation) to PDF user space.
Point user_from_page(const PageFrame& frame, Point page_point);

// PDF user space to page space; the inverse of user_from_page.
Point page_from_user(const PageFrame& frame, Point user_point);

// A user-space rectangle given by two opposite corners, as a page-space rect.
Rect page_rect_from_user(const PageFrame& frame, Point corner_a, Point corner_b);

// /Rotate in degrees (any multiple of 90, possibly negative) as clockwise
// quarter turns 0..3.
int quarter_turns_from_degrees(int degrees);

}  // namespace pdf_viewer::engine
