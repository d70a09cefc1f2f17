// The main window's remote-control panel, PTZ control and camera-sensor tool bar against
// the simulated recorder: which keys each device kind shows to each user class, opening
// and closing the panel, the keys' RS-485 bodies, R.E.T.R., ACTION/PRESET, Power, PTZ
// control through the picker and the hot point.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <thread>
#include <vector>

#include "MainWindowFixture.h"
#include "backup/CPlaybackSearchDlg.h"
#include "core/AppMessages.h"
#include "core/DisplayMode.h"
#include "liveview/CCmosToolBarDlg.h"
#include "liveview/CSelectPTZDeviceDlg.h"
#include "liveview/HotPoint.h"
#include "platform/window/ControlId.h"
#include "sheet/PageToolkit.h"
#include "sim/Fault.h"
#include "widgets/CVtxButton.h"

namespace {

using namespace ormidon::test;

// String ids that the tests compare against the ids of the message boxes that were shown.
constexpr uint32_t kStrCouldNotConnect = 4034;
constexpr uint32_t kStrSendCommandFailed = 4065;

// Keys by key code.
constexpr int kKeyCh1 = 0;
// Each key code indexes both window->RemoteButton and the Buttons array of a DeviceKindTable row.
constexpr int kKeyPip = 16;
constexpr int kKeyZoomIn = 30;
constexpr int kKeyLock = 44;
constexpr int kKeyEnter = 46;
constexpr int kKeyLeft = 54;
constexpr int kKeyMenu = 56;
constexpr int kKeyPtz = 60;
constexpr int kKeyRetr = 61;
constexpr int kKeyActionPreset = 67;

class MainWindowPanelTest : public MainWindowTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MainWindowTest::SetUp());
        // Four accounts of ranks 30, 20, 10 and 0, so that cases can log in as any user class.
        device.SetAccounts({{"admin", "admin", 30},
                            {"high", "high", 20},
                            {"normal", "normal", 10},
                            {"guest", "guest", 0}});
    }

    // Opens the window of `product` whose RS-485 device is of `kind`, for `user`.
    void Open(const std::string& product, int kind, const std::string& user = "admin",
              int multiChannel = 0) {
        // The previous window is destroyed before the next one opens, so a test may call Open
        // several times and always works on the newest window.
        window.reset();
        // The MULTICH value is set on the device before login, so the window reads it while it
        // opens; the default of 0 gives a single-channel recorder.
        device.SetDeviceInfo("MULTICH", std::to_string(multiChannel));
        ASSERT_EQ(OpenWindow({.product = product,
                              .firmware = "1060",
                              .user = user,
                              .linkDevice = std::to_string(kind)}),
                  1);
        // RS-485 bodies sent while the window opened are cleared, so Bodies() holds only what the
        // test's own clicks and commands send.
        device.Controls().ClearRs485Bodies();
    }

    // The panel's device becomes one of `kind`, as after a channel change.
    void SteerKind(uint8_t kind) {
        // The device list is replaced with a single master of `kind` at index 0, 0, and the panel
        // is then refreshed to pick it up, as a channel change would.
        app.C_ControlD.Clear();
        app.C_ControlD.AddDevice(0, 0, kind, kRoleMaster);
        window->RefreshRemotePanel();
    }

    CVtxButton* Key(int key) { return window->RemoteButton(key); }
    std::vector<std::string> Bodies() { return device.Controls().Rs485Bodies(); }
    QRect KeyRectOf(int kind, int key) {
        // The expected rectangle comes from the kind's table row, the key's entry and the
        // rectangle for the bitmap family of the current display mode.
        const KeyRect& rc = DeviceKindTable[static_cast<size_t>(kind)]
                                .Buttons[key]
                                .rcFamily[BitmapFamilyOfMode(app.w_DisplayMode)];
        // The table stores left, top, right and bottom, but QRect takes a width and a height, so
        // right 40 with left 10 gives a width of 30.
        return QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    }
};

TEST_F(MainWindowPanelTest, KeysShownByKindAndUserClass) {
    const struct {
        int kind;
        const char* user;
        int key;
        bool shown;
        bool enabled;
    } cases[] = {
        // LOCK (flag 0x40) needs a class of rank 30; R.E.T.R. (0x20) user level 30.
        {15, "normal", kKeyLock, false, true}, {15, "normal", kKeyRetr, false, true},
        {15, "high", kKeyLock, true, true},    {15, "high", kKeyRetr, false, true},
        {15, "admin", kKeyLock, true, true},   {15, "admin", kKeyRetr, true, true},
        {15, "normal", kKeyCh1, true, true},   {15, "normal", kKeyPip, false, true},
        {8, "normal", kKeyZoomIn, true, true}, {8, "normal", kKeyCh1, true, true},
        {2, "admin", kKeyZoomIn, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " " + c.user + " key " +
                     std::to_string(c.key));
        Open("P62K", c.kind, c.user);
        // The panel is opened first, because while it is closed every key is hidden (see
        // OpenAndCloseSetThePanelState).
        window->OnCommand(CQuorrelDlg::kIdPanelOpen);
        EXPECT_EQ(Key(c.key)->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(Key(c.key)->isEnabled(), c.enabled);
            // Geometry is compared only for shown keys; a hidden key's rectangle is not checked.
            EXPECT_EQ(Key(c.key)->geometry(), KeyRectOf(c.kind, c.key));
        }
    }
}

TEST_F(MainWindowPanelTest, OpenAndCloseSetThePanelState) {
    Open("P62K", 15);
    const LayoutMode_Struct& row = LayoutOfMode(app.w_DisplayMode);
    // Opening twice checks that a repeated open command leaves the same state as a single one,
    // with the window grown to rcWindowPanel.
    for (int i = 0; i < 2; ++i) window->OnCommand(CQuorrelDlg::kIdPanelOpen);
    EXPECT_TRUE(window->IsPanelOpen());
    EXPECT_EQ(window->size(), QSize(row.rcWindowPanel.Width(), row.rcWindowPanel.Height()));
    EXPECT_TRUE(window->PanelCloseButton()->isVisible());
    EXPECT_FALSE(window->PanelOpenButton()->isVisible());
    EXPECT_TRUE(Key(kKeyCh1)->isVisible());
    ormidon::testing::SaveScreenshot(window.get(), "main-window-panel");

    // Closing twice likewise returns the window to the rcWindow size and swaps which panel button
    // is visible.
    for (int i = 0; i < 2; ++i) window->OnCommand(CQuorrelDlg::kIdPanelClose);
    EXPECT_FALSE(window->IsPanelOpen());
    EXPECT_EQ(window->size(), QSize(row.rcWindow.Width(), row.rcWindow.Height()));
    EXPECT_TRUE(window->PanelOpenButton()->isVisible());
    EXPECT_FALSE(window->PanelCloseButton()->isVisible());
    EXPECT_FALSE(Key(kKeyCh1)->isVisible());
}

TEST_F(MainWindowPanelTest, CameraKindHasNoPanel) {
    Open("P62K", 15);
    window->OnCommand(CQuorrelDlg::kIdPanelOpen);
    // Steering to the camera kind while the panel is open closes it and hides both panel buttons.
    SteerKind(kDeviceKindCamera);
    const LayoutMode_Struct& row = LayoutOfMode(app.w_DisplayMode);
    EXPECT_FALSE(window->IsPanelOpen());
    EXPECT_EQ(window->size(), QSize(row.rcWindow.Width(), row.rcWindow.Height()));
    EXPECT_FALSE(window->PanelOpenButton()->isVisible());
    EXPECT_FALSE(window->PanelCloseButton()->isVisible());
    EXPECT_FALSE(Key(kKeyCh1)->isVisible());
    // Refreshed with the panel closed, the close button shows to a class that has it.
    window->RefreshRemotePanel();
    EXPECT_TRUE(window->PanelCloseButton()->isVisible());
    EXPECT_FALSE(window->PanelOpenButton()->isVisible());

    // Logged in as the guest class, a camera-kind window shows neither panel button.
    Open("P62K", kDeviceKindCamera, "guest");
    EXPECT_FALSE(window->PanelCloseButton()->isVisible());
    EXPECT_FALSE(window->PanelOpenButton()->isVisible());
}

TEST_F(MainWindowPanelTest, PtzKeyStaysHiddenWhereItDoesNotBelong) {
    // A multi-channel DVR hides it after every refresh and opening.
    Open("P51K", 16, "admin", 1);
    window->OnCommand(CQuorrelDlg::kIdPanelOpen);
    EXPECT_FALSE(Key(kKeyPtz)->isVisible());
    window->RefreshRemotePanel();
    EXPECT_FALSE(Key(kKeyPtz)->isVisible());
    EXPECT_TRUE(Key(kKeyCh1)->isVisible());

    // With the panel open, a kind that has the key moves it but leaves it hidden.
    Open("P62K", 2);
    // Kind 2 does not show the PTZ key.
    window->OnCommand(CQuorrelDlg::kIdPanelOpen);
    EXPECT_FALSE(Key(kKeyPtz)->isVisible());
    SteerKind(16);
    // After the steer, the hidden key already sits at the rectangle of kind 16.
    EXPECT_EQ(Key(kKeyPtz)->geometry(), KeyRectOf(16, kKeyPtz));
    EXPECT_FALSE(Key(kKeyPtz)->isVisible());
}

TEST_F(MainWindowPanelTest, TurboRepeatsOnlyTheJoystickZoomAndFocusKeys) {
    Open("P62K", 2);
    // With turbo on and a repeat step of 5, each click sends one RS-485 body.
    app.f_TurboMode = 1;
    app.by_TurboRepeatStep = 5;
    for (int key : {kKeyLeft, kKeyMenu, kKeyEnter}) Key(key)->click();
    // 05 FF C0 address code 7F, then the repeat count and the interval.
    const std::vector<std::string> bodies = Bodies();
    ASSERT_EQ(bodies.size(), 3u);
    // The Left key's body carries the step of 5 in byte 6.
    EXPECT_EQ(bodies[0], std::string("\x05\xFF\xC0\x00\x67\x7F\x05\x32", 8));
    // The Menu and Enter keys carry 1 in byte 6 even with turbo on.
    EXPECT_EQ(bodies[1][6], 1);
    EXPECT_EQ(bodies[2][6], 1);
    app.f_TurboMode = 0;
    Key(kKeyLeft)->click();
    // With turbo off, Left also falls back to 1.
    EXPECT_EQ(Bodies().back()[6], 1);
}

TEST_F(MainWindowPanelTest, DvrMenuOnlyForTheSupervisor) {
    const struct {
        const char* product;
        const char* user;
        bool sent;
    } cases[] = {
        {"P53K", "normal", false}, {"P53K", "high", false}, {"P53K", "admin", true},
        {"P62K", "normal", true},  {"P62K", "guest", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " " + c.user);
        Open(c.product, 2, c.user);
        // The command goes straight through OnCommand, without a click on any key.
        window->OnCommand(8242);
        // On P53K only the admin class sends one body; on P62K even the normal and guest classes
        // do.
        EXPECT_EQ(Bodies().size(), c.sent ? 1u : 0u);
    }
}

TEST_F(MainWindowPanelTest, RetrAsksForTheOtherStateAndWaitsForTheReport) {
    Open("P62K", 19);
    // The reported state is 1, so the key asks for the other state with SET=0.
    app.C_ControlD.SetRetrState(1);
    const int shown = Key(kKeyRetr)->GetState();
    window->OnCommand(CQuorrelDlg::kIdRetr);
    EXPECT_EQ(Requests("/SetRetr.cgi"),
              std::vector<std::string>{"/SetRetr.cgi?Cookie=" + GetSessionCookie() + "&SET=0"});
    EXPECT_EQ(device.Controls().RetrState(), 0);
    // The key keeps its shown state after the request; only a later report changes it.
    EXPECT_EQ(Key(kKeyRetr)->GetState(), shown);

    // When the request answers 500, the command shows the send-command-failed box instead.
    device.Server().AddFault(ormidon::sim::Fault::Status(500, "/SetRetr.cgi"));
    window->OnCommand(CQuorrelDlg::kIdRetr);
    EXPECT_EQ(boxes.Ids(), std::vector<uint32_t>{kStrSendCommandFailed});
}

TEST_F(MainWindowPanelTest, RetrKeyShowsTheReportedState) {
    Open("P62K", 19);
    // The frame headers report on the fetch thread.
    std::thread([&] { app.C_ControlD.SetRetrState(1); }).join();
    Settle();
    EXPECT_EQ(Key(kKeyRetr)->GetState(), 1);
    EXPECT_EQ(Key(kKeyRetr)->toolTip(), "R.E.T.R.(Enable)");
    std::thread([&] { app.C_ControlD.SetRetrState(0); }).join();
    Settle();
    EXPECT_EQ(Key(kKeyRetr)->GetState(), 0);
    EXPECT_EQ(Key(kKeyRetr)->toolTip(), "R.E.T.R.(Disable)");
    // A report after the window went reaches nothing.
    window.reset();
    app.C_ControlD.SetRetrState(1);
}

TEST_F(MainWindowPanelTest, PtzKeyStateFromTheReLoginThreadIsSetOnTheWindowThread) {
    Open("P62K", kDeviceKindPtzPelco);
    window->SetPtzControlButtonState(1);
    ASSERT_EQ(Key(kKeyPtz)->GetState(), 1);
    // The re-login thread leaves the key to the window's thread: nothing changes until
    // that thread runs.
    std::thread([&] { static_cast<LiveView*>(window.get())->SetPtzControlButtonState(0); }).join();
    // A state set from another thread is not applied until the window's thread handles it, so the
    // key still shows 1 here.
    EXPECT_EQ(Key(kKeyPtz)->GetState(), 1);
    Settle();
    EXPECT_EQ(Key(kKeyPtz)->GetState(), 0);
}

TEST_F(MainWindowPanelTest, ActionPresetTogglesLocally) {
    Open("P62K", kDeviceKindPtzPelco);
    window->OnCommand(CQuorrelDlg::kIdActionPreset);
    EXPECT_EQ(app.f_PresetMode, 1);
    EXPECT_EQ(Key(kKeyActionPreset)->GetState(), 1);
    EXPECT_EQ(Key(kKeyActionPreset)->toolTip(), "PRESET");
    window->OnCommand(CQuorrelDlg::kIdActionPreset);
    EXPECT_EQ(app.f_PresetMode, 0);
    EXPECT_EQ(Key(kKeyActionPreset)->GetState(), 0);
    EXPECT_EQ(Key(kKeyActionPreset)->toolTip(), "ACTION");
    EXPECT_TRUE(Bodies().empty());
}

TEST_F(MainWindowPanelTest, PowerNeedsAConnection) {
    Open("P62K", 2);
    // While not connected, Power shows the could-not-connect box and sends nothing; once
    // connected, it sends one body.
    app.f_Connected = 0;
    window->OnCommand(CQuorrelDlg::kIdPower);
    EXPECT_EQ(boxes.Ids(), std::vector<uint32_t>{kStrCouldNotConnect});
    app.f_Connected = 1;
    window->OnCommand(CQuorrelDlg::kIdPower);
    EXPECT_EQ(Bodies(),
              std::vector<std::string>{std::string("\x05\xFF\xC0\x00\x30\x7F\x01\x32", 8)});
}

TEST_F(MainWindowPanelTest, PtzControlThroughThePickerAndTheHotPoint) {
    // These device values are set before Open, so the window reads them at login.
    device.SetDeviceInfo("SLAVENUM", "1");
    device.SetDeviceInfo("SID", "5");
    device.SetDeviceInfo("STYPE", "1");
    device.SetDeviceInfo("SPROTOCOL", "0");
    Open("P62K", 2);
    EXPECT_EQ(app.by_HotPointMode, kHotPointOff);
    // The picker opens with the device itself; camera 1 is chosen.
    QString shownNumber;
    // OnCommand blocks inside the modal picker, so this zero-delay timer runs inside the picker's
    // event loop, records the number it shows, types 1 and presses OK.
    QTimer::singleShot(0, [&] {
        auto* picker = qobject_cast<CSelectPTZDeviceDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        auto* number = ormidon::FindControl<QLineEdit>(picker, CSelectPTZDeviceDlg::kIdNumber);
        shownNumber = number->text();
        number->setText("1");
        ormidon::FindControl<QPushButton>(picker, CSelectPTZDeviceDlg::kIdOk)->click();
    });
    window->OnCommand(CQuorrelDlg::kIdPtzControl);
    EXPECT_EQ(shownNumber, "1");
    // Choosing camera 1 sends one RS-485 body, switches the current kind to the PTZ slave and
    // turns the hot point on.
    EXPECT_EQ(Bodies(), std::vector<std::string>{std::string("\x02\x05\x06\x01\x32", 5)});
    EXPECT_EQ(app.C_ControlD.GetCurrentKind(), kDeviceKindPtzSlave);
    EXPECT_EQ(Key(kKeyPtz)->toolTip(), "PTZ_CONTROL_ON");  // the refresh shows PTZ control on
    EXPECT_EQ(app.by_HotPointMode, kHotPointOn);

    // A click on the picture's first cell aims the camera at address 5.
    app.f_VideoServerConnected = 1;
    const LayoutRect& video = LayoutOfMode(app.w_DisplayMode).rcVideo;
    // The mouse sits one pixel inside the top-left corner of the video rectangle, which is the
    // first cell.
    app.w_HotPointMouseX = static_cast<uint16_t>(video.left + 1);
    app.w_HotPointMouseY = static_cast<uint16_t>(video.top + 1);
    // The message is posted rather than sent; it is handled only inside Settle.
    ormidon::PostWindowMessage(window->Handle(), WM_PTZHOTPOINT);
    Settle();
    ASSERT_EQ(Bodies().size(), 2u);
    EXPECT_EQ(Bodies()[1], std::string("\x07\xD0\x05\x3C\x52\x00\x00\x63\x01\x32", 10));
    // The hot point's second body goes out, and the mark counter is set to 4 frames.
    EXPECT_EQ(app.w_HotPointMarkFrames, 4);
}

TEST_F(MainWindowPanelTest, SensorToolBarBesideTheT18D) {
    Open("P62K", 2);
    // Only the T18D window gets the sensor tool bar; the P62K window has none.
    EXPECT_EQ(window->CmosToolBar(), nullptr);
    Open("T18D", 0);
    CCmosToolBarDlg* bar = window->CmosToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->size(), QSize(45, 300));
    // Left of the window, two pixels over its edge: at start 43 left of the centred window.
    const QRect work = window->WorkAreaRect();
    const int width = window->width();
    // The bar sits 43 pixels, that is 45 minus the 2-pixel overlap, left of the centred window:
    // for a work area at 0 of width 1920 and a window 800 wide, x = 560 − 43 = 517.
    EXPECT_EQ(bar->pos(), QPoint(work.left() + (work.width() - width) / 2 - 43,
                                 work.top() + (work.height() - window->height()) / 2));
    // Clipped to 45 x 300 with corners cut by 10 x 10 ellipses.
    EXPECT_EQ(bar->mask().boundingRect(), QRect(0, 0, 45, 300));
    EXPECT_FALSE(bar->mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(bar->mask().contains(QPoint(44, 299)));
    EXPECT_TRUE(bar->mask().contains(QPoint(5, 5)));
    window->move(window->pos() + QPoint(30, 20));
    Settle();
    // After the window moves by (30, 20), the bar follows and keeps its −43, 0 offset.
    EXPECT_EQ(bar->pos(), window->pos() + QPoint(-45 + 2, 0));
    // The status is posted to the bar's own handle, and the value 0x83 must leave the bar in mode
    // 3.
    ormidon::PostWindowMessage(app.h_CmosToolBarHandle, WM_CMOSSTATUS, 0x83);
    Settle();
    EXPECT_EQ(bar->Mode(), 3);
    window.reset();
    // Destroying the window clears the bar's handle stored in app to 0.
    EXPECT_EQ(app.h_CmosToolBarHandle, 0u);
}

TEST_F(MainWindowPanelTest, PlaybackSearchKeyOpensItsWindow) {
    Open("P51K", 14);
    QString title;
    // The responder sees every child dialog, records the title of the playback search dialog only,
    // and returns 0 for each.
    sheet::SetChildDialogResponder([&title](QDialog& dialog) {
        if (dynamic_cast<CPlaybackSearchDlg*>(&dialog) != nullptr) title = dialog.windowTitle();
        return 0;
    });
    window->OnCommand(CQuorrelDlg::kIdPlaybackSearch);
    // The responder is cleared right after the command, so no later code meets it.
    sheet::SetChildDialogResponder(nullptr);
    EXPECT_EQ(title, "Playback Search");
}

}  // namespace
