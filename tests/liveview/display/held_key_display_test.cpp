// A held key on a real X display (tests/scripts/display_program_test.sh starts it, with
// the window manager and without one), pressed and held through XTest so that the display
// repeats it itself: the window that took the press closes on it, and neither the key's
// auto-repeats nor its release act on the window that gets the keyboard next.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include "../../support/DisplayGuard.h"
#include "../../support/XTestDisplay.h"
#include "platform/window/WindowManager.h"
#include "platform/window/testing/WindowTesting.h"

namespace ormidon::test {
namespace {

constexpr uint32_t kReturnKeysym = 0xff0d;
constexpr uint32_t kShiftKeysym = 0xffe1;

// A top-level window that counts the key events that reach it; it may close on Enter.
struct KeyWindow : QWidget {
    bool closesOnEnter = false;
    int presses = 0;
    int releases = 0;
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Return) return;
        ++presses;
        if (closesOnEnter && event->key() == Qt::Key_Return) close();
    }
    void keyReleaseEvent(QKeyEvent* event) override { releases += event->key() == Qt::Key_Return; }
};

// Counts what the display hands to a window before anything of the program sees it.
struct DisplayKeys : QObject {
    QObject* window = nullptr;
    int repeats = 0;
    int shifts = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window) return false;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->isAutoRepeat())
            ++repeats;
        if (event->type() == QEvent::KeyRelease &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift)
            ++shifts;
        return false;
    }
};

void HeldEnterActsOnceInTheWindowThatGotIt() {
    XTestDisplay display;
    ASSERT_TRUE(display.Open()) << "not an X display with XTest: QT_QPA_PLATFORM=xcb";
    const uint8_t enter = display.Keycode(kReturnKeysym);
    const uint8_t shift = display.Keycode(kShiftKeysym);
    ASSERT_NE(enter, 0);
    ASSERT_NE(shift, 0);

    KeyWindow beneath, closing;
    closing.closesOnEnter = true;
    beneath.setGeometry(100, 100, 300, 200);
    closing.setGeometry(150, 150, 200, 100);
    beneath.show();
    beneath.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&beneath));
    closing.show();
    closing.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&closing));

    // Watched after the program's own filters were installed: seen first.
    DisplayKeys seen;
    seen.window = beneath.windowHandle();
    qApp->installEventFilter(&seen);
    display.KeyEvent(enter, true);
    EXPECT_TRUE(WaitFor([&] { return !closing.isVisible(); }));
    // Without a window manager nobody gives the keyboard on: the program does, as a window
    // of its own beneath would take it back.
    if (!ormidon::WindowManagerRuns()) beneath.activateWindow();
    // Held: the display repeats the key to the window that has the keyboard now.
    EXPECT_TRUE(WaitFor([&] { return seen.repeats >= 2; }));
    display.KeyEvent(enter, false);
    // Shift after it: once its release is here, everything of Enter was handed out.
    display.KeyEvent(shift, true);
    display.KeyEvent(shift, false);
    EXPECT_TRUE(WaitFor([&] { return seen.shifts == 1; }));
    qApp->removeEventFilter(&seen);

    EXPECT_EQ(closing.presses, 1);
    EXPECT_EQ(beneath.presses, 0);
    EXPECT_EQ(beneath.releases, 0);
}

class HeldKeyOnDisplayTest : public ormidon::testing::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        guard.Start(modalBound);
    }
    DisplayGuard guard;
};

TEST_F(HeldKeyOnDisplayTest, WithAWindowManagerAHeldEnterActsOnceInTheWindowThatGotIt) {
    ASSERT_TRUE(ormidon::WindowManagerRuns());
    HeldEnterActsOnceInTheWindowThatGotIt();
}

TEST_F(HeldKeyOnDisplayTest, WithoutAWindowManagerAHeldEnterActsOnceInTheWindowThatGotIt) {
    ASSERT_FALSE(ormidon::WindowManagerRuns());
    HeldEnterActsOnceInTheWindowThatGotIt();
}

}  // namespace
}  // namespace ormidon::test
