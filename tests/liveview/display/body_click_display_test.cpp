// Clicks and drags on the main window on a real X display
// (tests/scripts/display_program_test.sh starts it, with its window manager and then
// without one). The pointer and its button are the display's own, driven by XTest as a
// user's hand would: a quick click on the window's body or its live picture leaves the
// window where it is and does what a click does there (on the picture the hot point aims
// the camera); a press, a move and a release drag the window by the pointer's way, and leave
// the pointer to the window's keys at once, even where the window manager kept the release.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../support/DisplayGuard.h"
#include "../../support/XTestDisplay.h"
#include "../MainWindowFixture.h"
#include "core/ControlDeviceList.h"
#include "core/DeviceKindTable.h"
#include "liveview/HotPoint.h"
#include "liveview/LayoutTable.h"
#include "platform/window/BitmapFile.h"
#include "platform/window/WindowManager.h"
#include "widgets/CVtxButton.h"

namespace ormidon::test {
namespace {

// The display with the pointer moved and pressed through XTest, and where a window is on
// the screen as the X server has it.
class Display : public XTestDisplay {
  public:
    // Where the top-left corner of `window` is on the screen.
    std::optional<QPoint> Origin(uint32_t window) const {
        XReply<xcb_translate_coordinates_reply_t> reply(
            xcb_translate_coordinates_reply(
                m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0),
                nullptr),
            &std::free);
        if (!reply) return std::nullopt;
        return QPoint(reply->dst_x, reply->dst_y);
    }
};

// Counts the left-button releases that reach a window (after the body drag's filter, which
// was installed later and sees them first).
class ReleaseCounter : public QObject {
  public:
    int releases = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            ++releases;
        return false;
    }
};

// Counts the times the pointer entered a widget.
class EnterCounter : public QObject {
  public:
    int enters = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Enter) ++enters;
        return false;
    }
};

class BodyClickOnDisplayTest : public MainWindowTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MainWindowTest::SetUp());
        guard.Start(modalBound);
        ASSERT_TRUE(display.Open()) << "not an X display with XTest: QT_QPA_PLATFORM=xcb";
        // A PTZ camera at address 5 is steered, so that a click on the picture aims it.
        ASSERT_EQ(OpenWindow({.product = "P62K", .linkDevice = "2"}), 1);
        app.C_ControlD.Clear();
        app.C_ControlD.AddDevice(0, 5, kDeviceKindPtzSlave, kRoleMaster);
        window->RefreshRemotePanel();
        ASSERT_EQ(app.by_HotPointMode, kHotPointOn);
        app.f_VideoServerConnected = 1;
        device.Controls().ClearRs485Bodies();

        id = static_cast<uint32_t>(window->winId());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        if (ormidon::WindowManagerRuns()) {
            ASSERT_TRUE(WaitFor([&] { return display.Managed(id); }));
        }
        ASSERT_TRUE(WaitFor([&] { return Origin() == window->pos(); }));
        window->windowHandle()->installEventFilter(&released);
    }

    // A press and release at once; the pointer goes on only once the window saw the release,
    // as a hand's next move comes after its tap.
    bool Click() {
        const int before = released.releases;
        display.Click();
        return WaitFor([&] { return released.releases == before + 1; });
    }

    QPoint Origin() const { return display.Origin(id).value_or(QPoint(-1, -1)); }
    QPoint Global(QPoint local) const { return Origin() + local; }

    // Moves the pointer onto `local` of the window and waits until the window saw it there:
    // nobody else has the pointer. A window manager lets go of the pointer a moment after a
    // release: a move it took before then is made again.
    bool PointAt(QPoint local) {
        const auto seen = [&] {
            return app.dw_MouseX == static_cast<uint32_t>(local.x()) &&
                   app.dw_MouseY == static_cast<uint32_t>(local.y());
        };
        return WaitFor([&] {
            display.MovePointer(Global(local) + QPoint(1, 0));
            display.MovePointer(Global(local));
            return WaitFor(seen, 100);
        });
    }

    size_t Commands() { return device.Controls().Rs485Bodies().size(); }

    // What the screen shows where `widget` of the window is.
    QImage OnScreen(const QWidget& widget) const {
        const QPoint at = Origin() + widget.mapTo(window.get(), QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), widget.width(), widget.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    void ClicksStayClicksAndDragsMove();
    void ADragLeavesThePointerToTheKeys();

    DisplayGuard guard;
    Display display;
    ReleaseCounter released;
    uint32_t id = 0;
};

void BodyClickOnDisplayTest::ClicksStayClicksAndDragsMove() {
    BodyClickOnDisplayTest& test = *this;
    CQuorrelDlg& window = *test.window;
    const LayoutRect& video = LayoutOfMode(test.app.w_DisplayMode).rcVideo;
    const QPoint onPicture(video.left + 41, video.top + 39);  // the second column and row
    // The body outside the picture: a point of the window itself, not of a control.
    QPoint onBody(-1, -1);
    for (int y = 2; y < video.top && onBody.x() < 0; y += 2)
        for (int x = 2; x < window.width() / 2 && onBody.x() < 0; x += 2)
            if (window.childAt(x, y) == nullptr) onBody = QPoint(x, y);
    ASSERT_GE(onBody.x(), 0) << "no point of the body outside the picture and the controls";
    ASSERT_EQ(window.childAt(onPicture), nullptr);
    const QPoint away(video.left + 300, video.top + 200);
    const QPoint from = test.Origin();

    // A click on the body, then the pointer goes on: the window saw that move itself (nobody
    // holds the pointer) and stays where it is.
    ASSERT_TRUE(test.PointAt(onBody));
    ASSERT_TRUE(test.Click());
    ASSERT_TRUE(test.PointAt(away));
    EXPECT_EQ(test.Origin(), from);
    EXPECT_EQ(test.Commands(), 0u);

    // A click on the picture aims the camera, and the window stays as well.
    ASSERT_TRUE(test.PointAt(onPicture));
    ASSERT_TRUE(test.Click());
    EXPECT_TRUE(WaitFor([&] { return test.Commands() == 1; }));
    ASSERT_TRUE(test.PointAt(away));
    EXPECT_EQ(test.Origin(), from);
    ormidon::testing::SaveScreenshot(test.window.get(), "main-window-after-a-click");

    // A press, a move and a release drag the window by the pointer's way. The window manager
    // may take the pointer a moment after the move began: the last step is made again until
    // the window is there.
    const QPoint way(70, 45);
    ASSERT_TRUE(test.PointAt(onBody));
    test.display.Button(true);
    test.display.MovePointer(from + onBody + QPoint(20, 10));
    EXPECT_TRUE(WaitFor([&] {
        test.display.MovePointer(from + onBody + way + QPoint(1, 0));
        test.display.MovePointer(from + onBody + way);
        return WaitFor([&] { return test.Origin() == from + way; }, 100);
    }));
    test.display.Button(false);
    // Released, the window is the pointer's no more.
    ASSERT_TRUE(test.PointAt(away));
    EXPECT_EQ(test.Origin(), from + way);
    EXPECT_EQ(window.pos(), from + way);
    EXPECT_EQ(test.Commands(), 1u);

    // A flick: press, a move past the drag distance and the release at once, which may come
    // before the window manager takes the pointer. Either way the pointer is free after it,
    // and the window follows it no more. The window had one release of the press: the one
    // that ended it when the window manager's move began, or the display's own.
    ASSERT_TRUE(test.PointAt(onBody));
    const QPoint flickFrom = test.Origin();
    const int releasesBefore = test.released.releases;
    test.display.Button(true);
    test.display.MovePointer(flickFrom + onBody + QPoint(30, 20));
    test.display.Button(false);
    ASSERT_TRUE(test.PointAt(away));
    const QPoint flickTo = test.Origin();
    EXPECT_TRUE(flickTo == flickFrom || flickTo == flickFrom + QPoint(30, 20));
    EXPECT_EQ(test.released.releases, releasesBefore + 1);
    EXPECT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
    ASSERT_TRUE(test.PointAt(away + QPoint(40, 30)));
    EXPECT_EQ(test.Origin(), flickTo);
    // The whole screen: where the window went.
    ormidon::testing::SaveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                     ormidon::WindowManagerRuns()
                                         ? "main-window-dragged-with-a-window-manager"
                                         : "main-window-dragged-without-a-window-manager");
}

// After a drag by the body, the button is up for the program as it is for the display, and a
// key that the pointer goes to gets its Enter and shows its hover picture without a click
// first, however the window manager took the pointer and its release. The move that begins
// the drag lands on the key: the press is the body's, and it clicks no key.
void BodyClickOnDisplayTest::ADragLeavesThePointerToTheKeys() {
    BodyClickOnDisplayTest& test = *this;
    CQuorrelDlg& window = *test.window;
    CVtxButton* key = window.ChannelBar().Button(0);
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(key->isVisible());
    const QPoint onKey = key->mapTo(&window, key->rect().center());
    // The body just left of the key, far enough that a move onto the key begins a drag.
    QPoint onBody(-1, -1);
    for (int x = onKey.x() - QGuiApplication::styleHints()->startDragDistance();
         x >= 2 && onBody.x() < 0; --x)
        if (window.childAt(x, onKey.y()) == nullptr) onBody = QPoint(x, onKey.y());
    ASSERT_GE(onBody.x(), 0) << "no point of the body left of the key";
    const LayoutRect& video = LayoutOfMode(test.app.w_DisplayMode).rcVideo;
    const QPoint away(video.left + 300, video.top + 200);
    const std::string pictures = key->GetState() == 0 ? "Enable" : "Disable";
    const QImage plain = ormidon::LoadBitmapFile("BMP\\Channel_1_" + pictures + ".bmp")
                             .convertToFormat(QImage::Format_RGB32);
    const QImage hover = ormidon::LoadBitmapFile("BMP\\Channel_1_" + pictures + "_over.bmp")
                             .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(plain.size(), key->size());
    ASSERT_NE(plain, hover);
    int clicks = 0;
    QObject::connect(key, &QAbstractButton::clicked, [&] { ++clicks; });
    EnterCounter entered;
    key->installEventFilter(&entered);

    ASSERT_TRUE(test.PointAt(away));
    EXPECT_TRUE(WaitFor([&] { return test.OnScreen(*key) == plain; }));

    // Pressed on the body; the first move is onto the key, then on by the pointer's way.
    const QPoint from = test.Origin();
    const QPoint way(60, 40);
    ASSERT_TRUE(test.PointAt(onBody));
    test.display.Button(true);
    test.display.MovePointer(from + onKey);
    EXPECT_TRUE(WaitFor([&] {
        test.display.MovePointer(from + onBody + way + QPoint(1, 0));
        test.display.MovePointer(from + onBody + way);
        return WaitFor([&] { return test.Origin() == from + way; }, 100);
    }));
    test.display.Button(false);
    EXPECT_TRUE(WaitFor([] { return QGuiApplication::mouseButtons() == Qt::NoButton; }));

    // The pointer goes to the key and rests there: its Enter and its hover picture, no click.
    const int entersBefore = entered.enters;
    ASSERT_TRUE(test.PointAt(onKey));
    EXPECT_TRUE(WaitFor([&] { return test.OnScreen(*key) == hover; }));
    EXPECT_GT(entered.enters, entersBefore);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
    EXPECT_EQ(test.Origin(), from + way);
    const QPoint origin = test.Origin();
    ormidon::testing::SaveScreenshot(
        QGuiApplication::primaryScreen()
            ->grabWindow(0, origin.x(), origin.y(), window.width(), window.height())
            .toImage(),
        ormidon::WindowManagerRuns()
            ? "main-window-key-pointed-at-after-a-drag-with-a-window-manager"
            : "main-window-key-pointed-at-after-a-drag-without-a-window-manager");
    key->removeEventFilter(&entered);
}

TEST_F(BodyClickOnDisplayTest, WithAWindowManagerClicksStayClicksAndDragsMove) {
    ASSERT_TRUE(ormidon::WindowManagerRuns());
    ClicksStayClicksAndDragsMove();
}

TEST_F(BodyClickOnDisplayTest, WithoutAWindowManagerClicksStayClicksAndDragsMove) {
    ASSERT_FALSE(ormidon::WindowManagerRuns());
    ClicksStayClicksAndDragsMove();
}

TEST_F(BodyClickOnDisplayTest, WithAWindowManagerADragLeavesThePointerToTheKeys) {
    ASSERT_TRUE(ormidon::WindowManagerRuns());
    ADragLeavesThePointerToTheKeys();
}

TEST_F(BodyClickOnDisplayTest, WithoutAWindowManagerADragLeavesThePointerToTheKeys) {
    ASSERT_FALSE(ormidon::WindowManagerRuns());
    ADragLeavesThePointerToTheKeys();
}

}  // namespace
}  // namespace ormidon::test
