// The application's key guard: a key acts in the top-level window that got its press, and
// its auto-repeats and release reach no other window, a shortcut there included.
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/window/testing/WindowTesting.h"

namespace ormidon {
namespace {

using KeyPressGuardTest = testing::WindowTest;

// A top-level window that counts the key events that reach it.
struct KeyWindow : QWidget {
    int presses = 0;
    int releases = 0;
    void keyPressEvent(QKeyEvent*) override { ++presses; }
    void keyReleaseEvent(QKeyEvent*) override { ++releases; }
};

struct Key {
    char window;  // 'A' or 'B'
    bool press;
    bool repeat;
};

TEST_F(KeyPressGuardTest, RepeatsAndReleaseReachOnlyTheWindowOfThePress) {
    const struct {
        const char* name;
        std::vector<Key> keys;
        int pressesA, releasesA, pressesB, releasesB;
    } cases[] = {
        {"held in one window",
         {{'A', true, false}, {'A', false, true}, {'A', true, true}, {'A', false, false}},
         2,
         2,
         0,
         0},
        {"pressed in A, then B has the keyboard",
         {{'A', true, false}, {'B', false, true}, {'B', true, true}, {'B', false, false}},
         1,
         0,
         0,
         0},
        {"held before any window of ours had it",
         {{'B', true, true}, {'B', false, false}},
         0,
         0,
         0,
         0},
        {"a new press in B is B's",
         {{'A', true, false}, {'B', true, false}, {'B', true, true}, {'B', false, false}},
         1,
         0,
         2,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyWindow a, b;
        a.setGeometry(0, 0, 100, 100);
        b.setGeometry(120, 0, 100, 100);
        a.show();
        b.show();
        for (const Key& key : c.keys) {
            QTest::simulateEvent((key.window == 'A' ? a : b).windowHandle(), key.press,
                                 Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), key.repeat);
        }
        EXPECT_EQ(a.presses, c.pressesA);
        EXPECT_EQ(a.releases, c.releasesA);
        EXPECT_EQ(b.presses, c.pressesB);
        EXPECT_EQ(b.releases, c.releasesB);
    }
}

// The window of the press closes on it: the repeats and the release that the display had
// queued for it before it went reach nothing, neither it nor the window beneath.
TEST_F(KeyPressGuardTest, AWindowThatClosedOnAPressTakesNoMoreOfIt) {
    KeyWindow beneath, closing;
    beneath.setGeometry(0, 0, 100, 100);
    closing.setGeometry(120, 0, 100, 100);
    beneath.show();
    closing.show();
    QTest::simulateEvent(closing.windowHandle(), true, Qt::Key_Return, Qt::NoModifier,
                         QStringLiteral("\r"), false);
    closing.close();
    for (QWindow* window : {closing.windowHandle(), beneath.windowHandle()}) {
        QTest::simulateEvent(window, true, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                             true);
        QTest::simulateEvent(window, false, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                             false);
    }
    EXPECT_EQ(closing.presses, 1);
    EXPECT_EQ(closing.releases, 0);
    EXPECT_EQ(beneath.presses, 0);
    EXPECT_EQ(beneath.releases, 0);
}

// A display that repeats a held key as a release and a press of the same moment, unmarked:
// the pair is the key's repeat when the display gives the key's scan code, so it passes in
// the window of the press and is eaten in another. A press of another moment, or of a key
// without a scan code, or of a display that gives no time, is a press of its own.
TEST_F(KeyPressGuardTest, AnUnmarkedReleaseAndPressOfOneMomentRepeatTheDisplaysKey) {
    struct DisplayKey {
        char window;  // 'A' or 'B'
        bool press;
        quint32 scanCode;
        unsigned long time;
    };
    constexpr quint32 kEnter = 36;
    constexpr unsigned long kEpoch = 4'000'000'000;
    const struct {
        const char* name;
        std::vector<DisplayKey> keys;
        int pressesA, releasesA, pressesB, releasesB;
    } cases[] = {
        {"the window of the press",
         {{'A', true, kEnter, 10},
          {'A', false, kEnter, 20},
          {'A', true, kEnter, 20},
          {'A', false, kEnter, 30}},
         2,
         2,
         0,
         0},
        {"another window",
         {{'A', true, kEnter, 10},
          {'B', false, kEnter, 20},
          {'B', true, kEnter, 20},
          {'B', false, kEnter, 30}},
         1,
         0,
         0,
         0},
        {"another window, another moment",
         {{'A', true, kEnter, 10},
          {'B', false, kEnter, 20},
          {'B', true, kEnter, 25},
          {'B', false, kEnter, 30}},
         1,
         0,
         1,
         1},
        {"another window, no scan code",
         {{'A', true, 0, 10}, {'B', false, 0, 20}, {'B', true, 0, 20}, {'B', false, 0, 30}},
         1,
         0,
         1,
         1},
        {"another window, no time",
         {{'A', true, kEnter, 0},
          {'B', false, kEnter, 0},
          {'B', true, kEnter, 0},
          {'B', false, kEnter, 0}},
         1,
         0,
         1,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyWindow a, b;
        a.setGeometry(0, 0, 100, 100);
        b.setGeometry(120, 0, 100, 100);
        a.show();
        b.show();
        for (const DisplayKey& key : c.keys) {
            // As the display hands it to the window: unmarked, with its scan code and time.
            QKeyEvent event(key.press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Return,
                            Qt::NoModifier, key.scanCode, 0, 0, QStringLiteral("\r"));
            // Far from the times of the events of other tests, which the guard keeps.
            event.setTimestamp(key.time == 0 ? 0 : kEpoch + key.time);
            QSpontaneKeyEvent::setSpontaneous(&event);
            QCoreApplication::instance()->notify((key.window == 'A' ? a : b).windowHandle(),
                                                 &event);
        }
        EXPECT_EQ(a.presses, c.pressesA);
        EXPECT_EQ(a.releases, c.releasesA);
        EXPECT_EQ(b.presses, c.pressesB);
        EXPECT_EQ(b.releases, c.releasesB);
    }
}

TEST_F(KeyPressGuardTest, ARepeatOfAKeyPressedElsewhereTriggersNoShortcut) {
    KeyWindow a, b;
    a.setGeometry(0, 0, 100, 100);
    b.setGeometry(120, 0, 100, 100);
    int activated = 0;
    QShortcut shortcut(QKeySequence(Qt::Key_F5), &b);
    QObject::connect(&shortcut, &QShortcut::activated, [&] { ++activated; });
    a.show();
    b.show();
    const auto activate = [](KeyWindow& window) {
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    };
    const auto send = [](KeyWindow& window, bool press, bool repeat) {
        QTest::simulateEvent(window.windowHandle(), press, Qt::Key_F5, Qt::NoModifier, QString(),
                             repeat);
    };
    ASSERT_TRUE(activate(a));
    send(a, true, false);  // pressed while A had the keyboard
    ASSERT_TRUE(activate(b));
    send(b, true, true);
    send(b, true, true);
    EXPECT_EQ(activated, 0);
    send(b, false, false);
    send(b, true, false);  // a press of its own
    EXPECT_EQ(activated, 1);
}

}  // namespace
}  // namespace ormidon
