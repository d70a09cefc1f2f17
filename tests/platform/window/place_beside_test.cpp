// A window placed beside another one on the screen: the side with room, kept on the screen,
// and the least covered where no side has room.
#include <gtest/gtest.h>

#include "platform/window/PlaceBeside.h"

namespace ormidon {
namespace {

TEST(PlaceBesideTest, TheSideWithRoomIsTakenAndTheScreenIsKept) {
    const QRect screen(0, 0, 1280, 800);
    const QSize size(362, 145);
    const struct {
        const char* name;
        QRect other;
        QPoint expected;
    } cases[] = {
        // Below, centred under it.
        {"room below", {360, 100, 560, 500}, {458, 600}},
        // No room below: right of it, centred beside it.
        {"room on the right", {100, 300, 560, 500}, {660, 477}},
        // Neither below nor on the right: left of it.
        {"room on the left", {700, 300, 560, 500}, {338, 477}},
        // Only above.
        {"room above", {360, 300, 560, 500}, {458, 155}},
        // Below, but kept on the screen at its left edge.
        {"at the screen's edge", {-100, 100, 300, 400}, {0, 500}},
        // No side has room: the least covered, on the screen; below before above.
        {"no room", {100, 100, 1080, 600}, {458, 655}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint placed = PlaceBeside(size, c.other, screen);
        EXPECT_EQ(placed, c.expected);
        EXPECT_TRUE(screen.contains(QRect(placed, size)));
    }
}

TEST(PlaceBesideTest, OfTheSidesWithRoomTheOneThatLeavesTheWatchedWindowFree) {
    const QRect screen(0, 0, 1280, 800);
    const QSize size(362, 145);
    // The main window at the screen's left, its picture at the top; Tamburo put over it.
    const QRect picture(0, 0, 700, 560);
    const struct {
        const char* name;
        QRect other;
        QPoint expected;
    } cases[] = {
        // Below would cover the picture's bottom: right of it.
        {"over the picture", {20, 0, 560, 500}, {580, 177}},
        // Below covers nothing of it: below, as without one.
        {"clear of the picture", {720, 0, 560, 400}, {818, 400}},
        // Only below leaves the other free: there, over part of the picture.
        {"only below leaves it free", {0, 100, 1280, 300}, {458, 400}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlaceBeside(size, c.other, screen, picture), c.expected);
    }
    // Without one, below as always.
    EXPECT_EQ(PlaceBeside(size, {20, 0, 560, 500}, screen), QPoint(118, 500));
}

}  // namespace
}  // namespace ormidon
