#include <gtest/gtest.h>

#include "platform/window/WindowManager.h"

namespace ormidon {
namespace {

// Where a point of this program's windows is on the display, as the window manager's move
// takes it: through the screen it is on, whose top left need not be the display's (0,0).
TEST(DisplayPixelsTest, APointIsScaledFromTheTopLeftOfItsScreen) {
    struct Case {
        const char* screen;
        QPointF global;
        ScreenScale scale;
        QPointF expected;
    };
    const Case cases[] = {
        {"unscaled, at (0,0)", {100, 40}, {{0, 0}, {0, 0}, 1}, {100, 40}},
        {"1.5, at (0,0)", {100, 40}, {{0, 0}, {0, 0}, 1.5}, {150, 60}},
        // Scaled from its own corner: not (3030, 60), as the point times the ratio would be.
        {"1.5, right of a 1920-pixel screen", {2020, 40}, {{1920, 0}, {1920, 0}, 1.5}, {2070, 60}},
        {"1.5, below a 1080-pixel screen", {10, 1100}, {{0, 1080}, {0, 1080}, 1.5}, {15, 1110}},
        {"1.5, left of the first screen", {-1900, 10}, {{-1920, 0}, {-1920, 0}, 1.5}, {-1890, 15}},
        // A screen placed for the windows apart from where the display has it.
        {"1.5, placed at 1280 on the display's 1920",
         {1380, 40},
         {{1280, 0}, {1920, 0}, 1.5},
         {2070, 60}},
        {"1.5, a pixel's part", {1921, 1}, {{1920, 0}, {1920, 0}, 1.5}, {1921.5, 1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        EXPECT_EQ(ToDisplayPixels(c.global, c.scale), c.expected);
    }
}

// Where a point of the display is for this program's windows (a window's frame as the X
// server has it): through the screen it is on, the way back of the above. A point taken there
// and back, either way, is where it was.
TEST(DisplayPixelsTest, ADisplayPointIsScaledBackFromTheTopLeftOfItsScreen) {
    struct Case {
        const char* screen;
        QPointF display;
        ScreenScale scale;
        QPointF expected;
    };
    const Case cases[] = {
        {"unscaled, at (0,0)", {100, 40}, {{0, 0}, {0, 0}, 1}, {100, 40}},
        {"1.5, at (0,0)", {150, 60}, {{0, 0}, {0, 0}, 1.5}, {100, 40}},
        // Not (1380, 40), as the point over the ratio would be.
        {"1.5, right of a 1920-pixel screen", {2070, 60}, {{1920, 0}, {1920, 0}, 1.5}, {2020, 40}},
        {"1.5, below a 1080-pixel screen", {15, 1110}, {{0, 1080}, {0, 1080}, 1.5}, {10, 1100}},
        {"1.5, left of the first screen", {-1890, 15}, {{-1920, 0}, {-1920, 0}, 1.5}, {-1900, 10}},
        {"1.5, placed at 1280 on the display's 1920",
         {2070, 60},
         {{1280, 0}, {1920, 0}, 1.5},
         {1380, 40}},
        {"1.5, a pixel's part", {1921, 1}, {{1920, 0}, {1920, 0}, 1.5}, {1920 + 1 / 1.5, 1 / 1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        const QPointF global = FromDisplayPixels(c.display, c.scale);
        EXPECT_DOUBLE_EQ(global.x(), c.expected.x());
        EXPECT_DOUBLE_EQ(global.y(), c.expected.y());
        const QPointF back = ToDisplayPixels(global, c.scale);
        EXPECT_DOUBLE_EQ(back.x(), c.display.x());
        EXPECT_DOUBLE_EQ(back.y(), c.display.y());
        const QPointF there = FromDisplayPixels(ToDisplayPixels(c.expected, c.scale), c.scale);
        EXPECT_DOUBLE_EQ(there.x(), c.expected.x());
        EXPECT_DOUBLE_EQ(there.y(), c.expected.y());
    }
}

}  // namespace
}  // namespace ormidon
