// The "Connect ..." window and the login window's firmware button against the simulated
// recorder: the worker's answer ends the window, the dots move, Escape stops the worker,
// and the checks on level, family and firmware that follow a successful connect.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "../support/EngineHarness.h"
#include "../support/TempFolder.h"
#include "../support/TypablePort.h"
#include "core/AppObject.h"
#include "core/SessionCookie.h"
#include "net/LoginWorker.h"
#include "platform/Clock.h"
#include "platform/Thread.h"
#include "platform/window/ControlId.h"
#include "platform/window/WindowMessageTarget.h"
#include "platform/window/WindowTimers.h"
#include "platform/window/testing/WindowTesting.h"
#include "sim/SimulatedRecorder.h"
#include "tools/CConnectDialog.h"
#include "tools/CUpgradeFWDlg.h"
#include "tools/LoginDialog.h"

namespace {

using namespace ormidon;
using ormidon::testing::ProcessEventsUntil;

// Each test gets a simulated recorder on a typable port, a login dialog pointed at it as
// admin/admin, and message boxes that are recorded instead of shown; TearDown undoes all of it,
// ending with the session cookie.
class ConnectDialogTest : public ormidon::testing::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        SetWindowMessageRouter(&router_);
        // A fatal failure here returns from SetUp and gtest then skips the test body, so no test
        // runs without a recorder. The port text set below is whatever port the recorder got.
        ASSERT_TRUE(test::StartOnTypablePort(device));
        g_strLocalIPAddress.Set("127.0.0.1");
        // The address, user, password and port are set on the login dialog's members, not typed
        // into its controls, so the connect window takes them as given.
        login = std::make_unique<LoginDialog>();
        login->m_strServerAddress = "127.0.0.1";
        login->m_strUserName = "admin";
        login->m_strUserPassword = "admin";
        login->m_strPortText = std::to_string(device.Port());
    }
    void TearDown() override {
        // g_lpLogin is checked because it may be null, for example when the thread start was made
        // to fail before any worker existed.
        if (g_lpLogin) g_lpLogin->StopThread();
        login.reset();
        device.Stop();
        SetWindowMessageRouter(nullptr);
        ClearSessionCookie();
    }

    // Opens the window without a modal loop; its result once it ends.
    void Open(CConnectDialog& window) {
        // open() returns at once, unlike DoModal, so the tests poll `result` with
        // ProcessEventsUntil. Because `result` keeps its value, a test that opens several windows
        // must reset it first. OnInitDialog is called by hand because DoModal is not used on this
        // path; the thread-start test goes through DoModal instead.
        QObject::connect(&window, &QDialog::finished, [this](int r) { result = r; });
        window.OnInitDialog();
        window.open();
    }
    QString Shown(CConnectDialog& window) {
        // The label with kIdText holds the connect text and, after it, the moving dots.
        return FindControl<QLabel>(&window, CConnectDialog::kIdText)->text();
    }

    test::RecordingMessageBoxes boxes;
    sim::SimulatedRecorder device;
    test::AppRecordScope scope;
    std::unique_ptr<LoginDialog> login;
    // Empty until the window finishes. The tests expect 1 after a good login, -1 after a failed
    // one or a time-out, and 2 after Escape.
    std::optional<int> result;

  private:
    QtWindowMessageRouter router_;
};

// Both cases share one fixture. The right password ends with 1 and no box. The wrong one ends with
// -1 and a single box 4040. The dot timer must be stopped in either case.
TEST_F(ConnectDialogTest, EndsWithTheWorkersAnswer) {
    struct Case {
        const char* password;
        int result;
        std::vector<uint32_t> boxes;
    };
    const Case cases[] = {{"admin", 1, {}}, {"wrong", -1, {4040}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        login->m_strUserPassword = c.password;
        // Without this reset, the previous case's result would satisfy the wait below at once.
        result.reset();
        CConnectDialog window(nullptr, login.get());
        window.m_strConnectText = "Connect 127.0.0.1";
        Open(window);
        EXPECT_EQ(Shown(window), "Connect 127.0.0.1");
        // ASSERT stops the loop on a time-out rather than comparing a stale or empty result.
        ASSERT_TRUE(ProcessEventsUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result, c.result);
        EXPECT_FALSE(window.Timers().IsRunning(CConnectDialog::kDotTimer));
        // The box can arrive after the window has finished, so it is polled for. In the success
        // case the empty list matches at once.
        EXPECT_TRUE(ProcessEventsUntil([&] { return boxes.Ids() == c.boxes; }));
    }
    EXPECT_EQ(g_lpApp->w_UserLevel, 30);  // the device information was read
}

TEST_F(ConnectDialogTest, AWorkerThatCannotStartIsAFailedLogin) {
    CConnectDialog window(nullptr, login.get());
    // Thread starts are made to fail only around DoModal and are restored to 0 right after, so
    // TearDown and later tests start threads normally.
    FailThreadStartsForTesting(1);
    const int answer = window.DoModal();
    FailThreadStartsForTesting(0);
    // A worker that never started gives the same -1 and box 4040 as a wrong password. The
    // recorder's empty log shows that no request went out.
    EXPECT_EQ(answer, -1);
    EXPECT_FALSE(window.Timers().IsRunning(CConnectDialog::kDotTimer));
    EXPECT_EQ(boxes.Ids(), std::vector<uint32_t>{4040});
    EXPECT_EQ(device.Server().Log().size(), 0u);
}

TEST_F(ConnectDialogTest, TheDotsCycleWhileTheDeviceIsSilentUntilTheTimeOut) {
    // Overriding the clock makes the login's receive time-out run on TestClock. The stall on
    // /Login.cgi keeps the recorder from ever answering.
    TestClock clock;
    ScopedClockOverride useClock(clock);
    device.Server().AddFault(sim::Fault::Stall("/Login.cgi"));
    CConnectDialog window(nullptr, login.get());
    window.m_strConnectText = "Connect 127.0.0.1";
    Open(window);
    // Each Elapse adds one dot after the connect text and a space, up to four dots; the fifth
    // Elapse starts again at one.
    for (const char* dots : {".", "..", "...", "....", "."}) {
        ASSERT_TRUE(window.Timers().Elapse(CConnectDialog::kDotTimer));
        EXPECT_EQ(Shown(window).toStdString(), std::string("Connect 127.0.0.1 ") + dots);
    }
    ormidon::testing::SaveScreenshot(&window, "connect-window");
    // The clock is advanced only after the recorder has logged the login request.
    ASSERT_TRUE(device.Server().WaitForLogSize(1, std::chrono::seconds(5)));
    // The login's 15 s receive time-out passes on the test clock.
    ASSERT_TRUE(ProcessEventsUntil([&] {
        // Each event pass adds 1000 ms, so about fifteen passes bring the result.
        clock.Advance(1000);
        return result.has_value();
    }));
    EXPECT_EQ(result, -1);
    // The held request is released before TearDown stops the recorder.
    device.Server().EndStalls();
}

TEST_F(ConnectDialogTest, EscapeStopsTheWorkerAndNothingLateArrives) {
    device.Server().AddFault(sim::Fault::Stall("/Login.cgi"));
    auto window = std::make_unique<CConnectDialog>(nullptr, login.get());
    Open(*window);
    ASSERT_TRUE(device.Server().WaitForLogSize(1, std::chrono::seconds(5)));
    // Enter finds no button in this window, so it leaves `result` empty.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_FALSE(result.has_value());  // no button to press
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &escape);
    // sendEvent delivers synchronously, so Escape's result of 2 is set without any event
    // processing.
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(window->Timers().IsRunning(CConnectDialog::kDotTimer));
    // The window is destroyed before the stall is released. The 30 ms of events then give any late
    // answer a chance to show a box, which must not happen.
    window.reset();
    device.Server().EndStalls();
    ormidon::testing::ProcessEventsFor(30);
    EXPECT_TRUE(boxes.Ids().empty());  // the stopped worker says nothing
}

// The firmware button: the connect window runs modally, then the checks.
class UpgradeButtonTest : public ConnectDialogTest {
  protected:
    void SetUp() override {
        // ASSERT_NO_FATAL_FAILURE stops this SetUp if the base one failed, so the folder is not
        // changed for a test that will not run. TearDown restores the folder before the base
        // teardown.
        ASSERT_NO_FATAL_FAILURE(ConnectDialogTest::SetUp());
        previousFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(ORMIDON_TEST_SKIN_DIR);  // the login window's buttons
    }
    void TearDown() override {
        std::filesystem::current_path(previousFolder_);
        ConnectDialogTest::TearDown();
    }

    // Presses the button and cancels the upgrade window; true when that window opened.
    bool PressUpgrade() {
        // The click runs the connect window modally and then, if the checks pass, the upgrade
        // window. The 5 ms timer fires inside those nested loops. On finding the upgrade window as
        // the active modal widget it records `reached` and rejects it, so the click returns.
        login->open();
        EXPECT_TRUE(ProcessEventsUntil([&] { return login->isVisible(); }));
        // The password is typed into the login window's edit, in addition to the member set in
        // SetUp.
        FindControl<QLineEdit>(login.get(), LoginDialog::kIdPassword)->setText("admin");
        bool reached = false;
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            if (auto* upgrade = qobject_cast<CUpgradeFWDlg*>(QApplication::activeModalWidget())) {
                reached = true;
                upgrade->reject();
            }
        });
        answerer.start(5);
        auto* button = FindControl<QAbstractButton>(login.get(), LoginDialog::kIdUpgradeFirmware);
        // The EXPECT plus the early return fail the test when the button is missing, without
        // dereferencing null.
        EXPECT_NE(button, nullptr);
        if (button == nullptr) return false;
        button->click();
        return reached;
    }

  private:
    std::filesystem::path previousFolder_;
};

// Only the first three cases reach the upgrade window. Level 10 gets the administrator text, and
// P55K with 1030 gets the firmware text. The box count is measured from `before`, so earlier
// cases' boxes are ignored. The login window stays open with w_LoginResult 0: the button never
// completes a login.
TEST_F(UpgradeButtonTest, OnlyAnUpgradableAdministratorGetsThrough) {
    struct Case {
        const char* name;
        const char* product;
        const char* firmware;
        int level;
        bool reached;
        const char* text;
    };
    const Case cases[] = {
        {"administrator", "P51K", "1031", 30, true, nullptr},
        {"camera family", "N25V", "0001", 30, true, nullptr},
        {"short version passes", "P53K", "103", 30, true, nullptr},
        {"normal user", "P51K", "1060", 10, false,
         "Only administrator could use upgrade firmware function"},
        {"old firmware", "P55K", "1030", 30, false, "Device doesn't support network upgrade FW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::DeviceIdentity identity;
        identity.productId = c.product;
        identity.firmwareVersion = c.firmware;
        // Identity and accounts are changed on the running recorder, and each case connects afresh
        // through PressUpgrade.
        device.SetIdentity(identity);
        device.SetAccounts({{"admin", "admin", c.level}});
        const size_t before = boxes.Texts().size();
        EXPECT_EQ(PressUpgrade(), c.reached);
        const std::vector<std::string> texts = boxes.Texts();
        if (c.text) {
            ASSERT_EQ(texts.size(), before + 1);
            EXPECT_EQ(texts.back(), c.text);
        } else {
            EXPECT_EQ(texts.size(), before);
        }
        EXPECT_TRUE(login->isVisible());
        EXPECT_EQ(g_lpApp->w_LoginResult, 0);
    }
}

TEST_F(UpgradeButtonTest, EachFamilyUpgradesFromTheLoginWindow) {
    struct Case {
        const char* product;
        const char* firmware;
        bool folder;
    };
    // The folder flag picks what is handed to the upgrade window. P51K and P55K get the folder
    // holding KERNEL16.BIN and KERNEL4.BIN; the other three get package.bin.
    const Case cases[] = {
        {"P62K", "1013", false}, {"N25V", "0001", false}, {"T18D", "0001", false},
        {"P51K", "1069", true},  {"P55K", "1070", true},
    };
    test::TempFolder files;
    const std::string kernel(2500, 'k');
    {
        // The four header bytes are written as they stand. The check below compares only the
        // kernel bytes the recorder received.
        std::string package = {0x41, static_cast<char>(0x9C), 0, 0};
        test::WriteFile(files / "package.bin", package + kernel);  // one kernel record
    }
    test::WriteFile(files / "KERNEL16.BIN", kernel);
    test::WriteFile(files / "KERNEL4.BIN", kernel);
    // Appending "" adds a trailing separator, so the program path ends in '/'.
    g_lpApp->CSettingINI.m_strProgramPath = (files.path() / "").string();
    TestClock clock;
    ScopedClockOverride useClock(clock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        sim::DeviceIdentity identity;
        identity.productId = c.product;
        identity.firmwareVersion = c.firmware;
        device.SetIdentity(identity);
        // The recorder's parts are cleared for each family, so the single part checked below is
        // this case's transfer.
        device.Firmware().ClearParts();
        login->open();
        ASSERT_TRUE(ProcessEventsUntil([&] { return login->isVisible(); }));
        FindControl<QLineEdit>(login.get(), LoginDialog::kIdPassword)->setText("admin");
        // The upgrade window, once open: its file or folder, Upgrade, and the clock run on
        // through the transfer's pauses until the window closes itself.
        bool started = false;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* upgrade = qobject_cast<CUpgradeFWDlg*>(QApplication::activeModalWidget());
            if (upgrade == nullptr) return;
            // `started` makes sure Upgrade is pressed once per case. Later ticks only push the
            // test clock on in 500 ms steps, and only after WaitForWaiters(1, 1) succeeds.
            if (!started) {
                started = true;
                upgrade->m_strFirmwarePath =
                    c.folder ? files.path().string() : (files / "package.bin").string();
                upgrade->OnUpgradeButton();
            } else if (clock.WaitForWaiters(1, 1)) {
                clock.Advance(500);
            }
        });
        driver.start(2);
        // The click returns only after the connect window and the upgrade window have both closed,
        // so the checks below see the finished transfer.
        FindControl<QAbstractButton>(login.get(), LoginDialog::kIdUpgradeFirmware)->click();
        EXPECT_TRUE(started);
        const auto parts = device.Firmware().Parts();
        // Every family, whether given a file or a folder, must end with exactly one complete part
        // equal to the 2500-byte kernel, and box 4048 last.
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_TRUE(parts[0].complete);
        EXPECT_EQ(parts[0].bytes, kernel);
        EXPECT_EQ(boxes.Ids().back(), 4048u);
        EXPECT_TRUE(login->isVisible());
    }
}

TEST_F(UpgradeButtonTest, AFailedConnectStopsThereWithTheWorkersMessage) {
    // Port 1 is not the recorder's port. UpdateData(false) is called after setting the member,
    // before the button is pressed.
    login->m_strPortText = "1";
    login->UpdateData(false);
    EXPECT_FALSE(PressUpgrade());
    EXPECT_TRUE(ProcessEventsUntil([&] { return boxes.Ids() == std::vector<uint32_t>{4040}; }));
    // The failed connect shows box 4040 by id only; no text box from the upgrade checks follows
    // it.
    EXPECT_TRUE(boxes.Texts().empty());
}

}  // namespace
