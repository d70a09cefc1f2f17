// The application's key guard: a key acts in the top-level window that got its press, and
// its auto-repeats and release reach no other window, a shortcut there included.
#include <gtest/gtest.h>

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
