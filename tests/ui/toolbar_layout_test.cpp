#include <gtest/gtest.h>

#include "platform/ui/widget.h"
#include "ui/toolbar.h"
#include "ui/toolbar_layout.h"

namespace pdf_viewer::ui {
namespace {

ToolbarLayout layout(double width, double scale = 1.0, Tool tool = Tool::Select) {
    return layout_toolbar({.x0 = 0, .x1 = width, .y0 = 0, .inset = 12, .ui_scale = scale, .tool = tool});
}

TEST(ToolbarLayout, FitButtonAndZoomLabelFollowTheWindowWidthAndScale) {
    struct Case {
        const char* name;
        double width;
        double scale;
        double fit_width;
        bool zoom_label;
    };
    const Case cases[] = {
        {"narrow window", 639, 1.0, 34, false},
        {"wide window", 640, 1.0, 40, true},
        {"wide window at scale 1.25", 1280, 1.25, 40, true},
        {"wide window at scale 1.5", 1280, 1.5, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolbarLayout l = layout(c.width, c.scale);
        EXPECT_DOUBLE_EQ(l.fit.width(), c.fit_width);
        EXPECT_EQ(l.zoom_label.has_value(), c.zoom_label);
        // Right to left: sidebar at the inset, then find, fit, zoom in.
        EXPECT_DOUBLE_EQ(l.sidebar.x1, c.width - 12);
        EXPECT_DOUBLE_EQ(l.find.x1, l.sidebar.x0 - 8);
        EXPECT_DOUBLE_EQ(l.fit.x1, l.find.x0 - 12);
        EXPECT_DOUBLE_EQ(l.zoom_in.x1, l.fit.x0 - 12);
        EXPECT_DOUBLE_EQ(l.zoom_out.width(), 28);
    }
}

TEST(ToolbarLayout, ToolsMoveToASecondRowWhenTheyDoNotFit) {
    const ToolbarLayout wide = layout(1280);
    EXPECT_EQ(wide.rows, 1);
    EXPECT_DOUBLE_EQ(wide.band.height(), 56);
    EXPECT_DOUBLE_EQ(wide.tools[0].centre().y, 28);
    // Centred between save and zoom out, at a pitch of 42.
    const double middle = (wide.save.x1 + wide.zoom_out.x0) / 2;
    EXPECT_DOUBLE_EQ(wide.tools[0].x0, middle - 101);
    EXPECT_DOUBLE_EQ(wide.tools[4].x0 - wide.tools[0].x0, 4 * 42);

    const ToolbarLayout narrow = layout(420);
    EXPECT_EQ(narrow.rows, 2);
    EXPECT_DOUBLE_EQ(narrow.band.height(), 112);
    EXPECT_DOUBLE_EQ(narrow.tools[0].centre().y, 84);
    EXPECT_GE(narrow.tools[0].x0, 12 + 8);
}

TEST(ToolbarLayout, SwatchesShowOnlyForMarkingToolsAndOnlyWhenTheyFit) {
    EXPECT_FALSE(layout(1280, 1.0, Tool::Select).swatches);
    EXPECT_FALSE(layout(1280, 1.0, Tool::Sign).swatches);
    for (Tool tool : {Tool::Highlight, Tool::Draw, Tool::Note}) {
        const ToolbarLayout l = layout(1280, 1.0, tool);
        ASSERT_TRUE(l.swatches);
        EXPECT_DOUBLE_EQ((*l.swatches)[0].x0, l.tools[4].x1 + 12);
        EXPECT_DOUBLE_EQ((*l.swatches)[1].x0 - (*l.swatches)[0].x0, 24);
        EXPECT_DOUBLE_EQ((*l.swatches)[0].height(), 16);
    }
    // At 640 there is no room for a colour between save and zoom out: the
    // tools take a row of their own, with the swatches.
    const ToolbarLayout narrow = layout(640, 1.0, Tool::Highlight);
    EXPECT_EQ(narrow.rows, 2);
    EXPECT_TRUE(narrow.swatches);
}

TEST(ToolbarLayout, ZoomLabelRoundsHalvesAwayFromZero) {
    EXPECT_EQ(zoom_percent_label(1.125), "113%");
    EXPECT_EQ(zoom_percent_label(0.25), "25%");
    EXPECT_EQ(zoom_percent_label(6.0), "600%");
}

}  // namespace
}  // namespace pdf_viewer::ui

namespace pdf_viewer::ui {
namespace {

// At every window width a tool that takes a colour can reach it: the five
// swatches, or the one button that opens them; whichever shows lies in the
// band, clear of the tools and of the zoom controls.
TEST(ToolbarLayout, AColourToolAlwaysReachesItsColours) {
    for (double width = 320; width <= 2560; width += 4) {
        for (Tool tool : {Tool::Highlight, Tool::Draw, Tool::Note}) {
            const ToolbarLayout l = layout(width, 1.0, tool);
            SCOPED_TRACE(width);
            ASSERT_NE(l.swatches.has_value(), l.color_button.has_value());
            std::vector<kesa_ui::Rect> shown;
            if (l.swatches) shown.assign(l.swatches->begin(), l.swatches->end());
            if (l.color_button) shown.push_back(*l.color_button);
            for (const kesa_ui::Rect& r : shown) {
                EXPECT_TRUE(l.band.contains(r.origin()) && l.band.contains({r.x1, r.y1}));
                EXPECT_GE(r.x0, l.tools.back().x1);
                if (l.rows == 1) {
                    EXPECT_LE(r.x1, l.zoom_out.x0);
                }
            }
        }
        EXPECT_FALSE(layout(width, 1.0, Tool::Select).color_button.has_value());
    }
}

// Whatever the width the window can take, the scale and the tool: every
// control lies inside the band and no two overlap, so every one can be pressed.
TEST(ToolbarLayout, NoTwoControlsOverlapAndAllStayInTheBand) {
    for (double scale : {1.0, 1.5, 2.0})
        for (double width = kesa_ui::kMinWindowWidth; width <= 2560; width += 8)
            for (Tool tool : {Tool::Select, Tool::Highlight, Tool::Sign}) {
                const ToolbarLayout l = layout(width, scale, tool);
                std::vector<kesa_ui::Rect> controls{l.thumbnails, l.open, l.save, l.zoom_out, l.zoom_in,
                                                    l.fit,        l.find, l.sidebar};
                controls.insert(controls.end(), l.tools.begin(), l.tools.end());
                if (l.swatches) controls.insert(controls.end(), l.swatches->begin(), l.swatches->end());
                if (l.color_button) controls.push_back(*l.color_button);
                if (l.zoom_label) controls.push_back(*l.zoom_label);
                SCOPED_TRACE(::testing::Message() << width << " px at scale " << scale);
                for (std::size_t i = 0; i < controls.size(); ++i) {
                    const kesa_ui::Rect& a = controls[i];
                    ASSERT_TRUE(a.x0 >= l.band.x0 && a.x1 <= l.band.x1 && a.y0 >= l.band.y0 && a.y1 <= l.band.y1)
                        << "control " << i;
                    for (std::size_t j = i + 1; j < controls.size(); ++j)
                        ASSERT_TRUE(a.intersect(controls[j]).is_empty()) << "controls " << i << " and " << j;
                }
            }
}

}  // namespace
}  // namespace pdf_viewer::ui
