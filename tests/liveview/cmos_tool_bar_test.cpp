/*
 * Tests the sensor tool bar dialog against the simulated device after a login. Each test posts
 * sensor status reports to the dialog, clicks or presses its buttons, and reads back the requests
 * the device received and the picture each button shows, found by mapping a pixel's colour back to
 * its skin file. Only a report changes the mode and mirror flags; a click just sends a request, so
 * the tests check which buttons look pressed before and after the report arrives.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>
#include <string>
#include <vector>

#include "DeviceWindowFixture.h"
#include "core/AppMessages.h"
#include "liveview/CCmosToolBarDlg.h"
#include "platform/window/WindowMessageTarget.h"
#include "sim/Fault.h"
#include "widgets/CVtxButton.h"

namespace {

// The message box id a failed request to the device raises.
constexpr uint32_t kStrSendCommandTimeout = 4064;

class CmosToolBarTest : public ormidon::test::DeviceWindowTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DeviceWindowTest::SetUp());
        LogIn("T18D", "0003", 0);
        bar = std::make_unique<CCmosToolBarDlg>();
        // The dialog needs the login's session and must pass its own initialisation before it is
        // shown.
        ASSERT_EQ(bar->OnInitDialog(), 1);
        bar->show();
    }

    // The device reports its sensor state in a frame header.
    void Report(uint8_t status) {
        ormidon::WindowMessageTarget::PostTo(bar->Handle(), WM_CMOSSTATUS, status, 0);
        // The post is queued, so events are processed before the caller reads the dialog's state.
        ormidon::testing::ProcessEventsFor(1);
    }

    // The skin file that button `id` shows, "" for none.
    std::string Shows(int id) {
        const QImage picture = bar->Button(id)->ShownPicture();
        if (picture.isNull()) return "";
        // The colour is read at (5, 5), inside the picture; a colour that matches no skin file
        // gives "?", so a wrong picture fails the comparison.
        return ormidon::test::SkinFileOfColour(picture.pixel(5, 5) & 0xFFFFFF).value_or("?");
    }
    // Which mode buttons show their "_DOWN" picture.
    std::vector<int> DownModes() {
        std::vector<int> down;
        for (int i = 0; i < CCmosToolBarDlg::kModeCount; ++i) {
            if (Shows(CCmosToolBarDlg::kIdFullFrame + i).find("_DOWN") != std::string::npos)
                down.push_back(i);
        }
        return down;
    }

    void Mouse(QEvent::Type type, int id) {
        CVtxButton* button = bar->Button(id);
        const QPointF at(5, 5);
        // A press reports the left button as held and a release reports none, which is how a
        // finished click looks to the button.
        QMouseEvent event(type, at, button->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(button, &event);
    }

    std::unique_ptr<CCmosToolBarDlg> bar;
};

TEST_F(CmosToolBarTest, ShowsTheReportedModeAndMirroring) {
    EXPECT_EQ(DownModes(), std::vector<int>{0});
    // Worked example: 0x83 gives mode 3 with horizontal mirroring on and vertical off; the later
    // 0x45 gives mode 5 with only vertical mirroring.
    Report(0x83);
    EXPECT_EQ(bar->Mode(), 3);
    EXPECT_TRUE(bar->HorizontalFlag());
    EXPECT_FALSE(bar->VerticalFlag());
    EXPECT_EQ(DownModes(), std::vector<int>{3});
    EXPECT_EQ(Shows(8603), "BMP/CMOS/QFrame_LB_DOWN.bmp");
    EXPECT_EQ(Shows(8600), "BMP/CMOS/FullFrame_UP.bmp");
    // The same report again leaves exactly one mode button down.
    Report(0x83);
    EXPECT_EQ(DownModes(), std::vector<int>{3});
    Report(0x45);
    EXPECT_EQ(DownModes(), std::vector<int>{5});
    EXPECT_FALSE(bar->HorizontalFlag());
    EXPECT_TRUE(bar->VerticalFlag());
}

TEST_F(CmosToolBarTest, ModeClickAsksAndWaitsForTheReport) {
    Mouse(QEvent::MouseButtonPress, 8602);
    EXPECT_EQ(DownModes(), (std::vector<int>{0, 2}));  // the pressed button steps on at once
    Mouse(QEvent::MouseButtonRelease, 8602);
    EXPECT_EQ(DownModes(), std::vector<int>{0});  // back to the mode the device reports
    EXPECT_EQ(Requests("/OV9653Zoom.cgi"),
              std::vector<std::string>{"/OV9653Zoom.cgi?Cookie=" + GetSessionCookie() + "&MODE=2"});
    // Feeds the device's new sensor status back as the report that the frame header would bring.
    Report(device.Controls().SensorStatus().value_or(0));
    EXPECT_EQ(DownModes(), std::vector<int>{2});
}

TEST_F(CmosToolBarTest, MirrorButtonsAskForTheOtherState) {
    Report(0x80);
    bar->Button(CCmosToolBarDlg::kIdHorizontalRotate)->click();
    bar->Button(CCmosToolBarDlg::kIdVerticalRotate)->click();
    const std::string cookie = "?Cookie=" + GetSessionCookie();
    // Each button asks for the flag opposite to the shown one and repeats the other flag as shown;
    // after 0x80 the bar still shows horizontal on after the first click, so the second request
    // carries HR=1, and the device ends at 0xC0.
    EXPECT_EQ(Requests("/OV9653Rotate.cgi"),
              (std::vector<std::string>{"/OV9653Rotate.cgi" + cookie + "&HR=0&VR=0",
                                        "/OV9653Rotate.cgi" + cookie + "&VR=1&HR=1"}));
    // Only the device's report changes the flags.
    EXPECT_TRUE(bar->HorizontalFlag());
    EXPECT_EQ(device.Controls().SensorStatus(), 0xC0);
}

TEST_F(CmosToolBarTest, FailedRequestIsReportedAndKeyboardDoesNotClose) {
    device.Server().AddFault(ormidon::sim::Fault::Status(404, "/OV9653Zoom.cgi"));
    bar->Button(8601)->click();
    // The 404 answer counts as a failed command, and the shown mode stays at the last report.
    EXPECT_EQ(boxes.Ids(), std::vector<uint32_t>{kStrSendCommandTimeout});
    EXPECT_EQ(DownModes(), std::vector<int>{0});

    // Return and Escape would close an ordinary dialog; this bar must stay open.
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(bar.get(), &press);
    }
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(CmosToolBarTest, PaintsItsBackground) {
    const QImage shown = ormidon::testing::GrabWindow(bar.get());
    EXPECT_EQ(shown.size(), QSize(45, 300));
    EXPECT_EQ(shown.pixel(2, 150) & 0xFFFFFF,
              ormidon::skin::TestColourOf("BMP/CMOS/ToolBarBG.bmp"));
    EXPECT_EQ(shown.pixel(20, 25) & 0xFFFFFF,
              ormidon::skin::TestColourOf("BMP/CMOS/FullFrame_DOWN.bmp"));
}

}  // namespace
