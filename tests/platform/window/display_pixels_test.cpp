#include <gtest/gtest.h>

#include "platform/window/WindowManager.h"

namespace ormidon {
namespace {

// Where a point of this program's windows is on the display, as the window manager's move
// takes it, and where a point of the display (a window's frame as the X server has it) is for
// the windows: through the screen it is on, whose top left need not be the display's (0,0).
// Each way is the way back of the other.
TEST(DisplayPixelsTest, APointIsScaledFromTheTopLeftOfItsScreenBothWays) {
    struct Case {
        const char* screen;
        QPointF global;
        ScreenScale scale;
        QPointF display;
    };
    const Case cases[] = {
        {"unscaled, at (0,0)", {100, 40}, {{0, 0}, {0, 0}, 1}, {100, 40}},
        {"1.5, at (0,0)", {100, 40}, {{0, 0}, {0, 0}, 1.5}, {150, 60}},
        // Scaled from its own corner: not (3030, 60), as the point times the ratio would be,
        // and back not (1380, 40), as the display's point over the ratio would be.
        {"1.5, right of a 1920-pixel screen", {2020, 40}, {{1920, 0}, {1920, 0}, 1.5}, {2070, 60}},
        {"1.5, below a 1080-pixel screen", {10, 1100}, {{0, 1080}, {0, 1080}, 1.5}, {15, 1110}},
        {"1.5, left of the first screen", {-1900, 10}, {{-1920, 0}, {-1920, 0}, 1.5}, {-1890, 15}},
        // A screen placed for the windows apart from where the display has it.
        {"1.5, placed at 1280 on the display's 1920",
         {1380, 40},
         {{1280, 0}, {1920, 0}, 1.5},
         {2070, 60}},
        {"1.5, a pixel's part", {1921, 1}, {{1920, 0}, {1920, 0}, 1.5}, {1921.5, 1.5}},
        {"1.5, a display pixel's part",
         {1920 + 2 / 3.0, 2 / 3.0},
         {{1920, 0}, {1920, 0}, 1.5},
         {1921, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        EXPECT_EQ(ToDisplayPixels(c.global, c.scale), c.display);
        EXPECT_EQ(FromDisplayPixels(c.display, c.scale), c.global);
        EXPECT_EQ(FromDisplayPixels(ToDisplayPixels(c.global, c.scale), c.scale), c.global);
        EXPECT_EQ(ToDisplayPixels(FromDisplayPixels(c.display, c.scale), c.scale), c.display);
    }
}

}  // namespace
}  // namespace ormidon
