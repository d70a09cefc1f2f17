// The login window offscreen against the simulated recorder: what it shows when it
// opens, the port edit's clamp, Connect by button and by Enter, a refused login's text,
// a second Connect, leaving, a missing skin, and the player button.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "../support/EngineHarness.h"
#include "../support/TempFolder.h"
#include "../support/TypablePort.h"
#include "core/AppObject.h"
#include "core/SessionCookie.h"
#include "platform/Paths.h"
#include "platform/window/ControlId.h"
#include "platform/window/WindowMessageTarget.h"
#include "platform/window/testing/WindowTesting.h"
#include "sim/SimulatedRecorder.h"
#include "skin/SkinTable.h"
#include "tools/LoginDialog.h"
#include "tools/LoginMessages.h"
#include "widgets/CVtxButton.h"

namespace {

namespace fs = std::filesystem;
using namespace ormidon;
using ormidon::testing::GrabWindow;
using ormidon::testing::ProcessEventsFor;
using ormidon::testing::ProcessEventsUntil;

// Fixture: each test gets a fresh LoginDialog prefilled with the simulated recorder's address and
// port and the user "admin", and keeps the dialog's finished code in result, so a test can tell
// Connect (1) from leaving (2). The members boxes, device and scope are constructed before SetUp
// runs.
class LoginDialogTest : public ormidon::testing::WindowTest {
  protected:
    // The working folder moves to the test skin folder before the dialog is built, because the
    // skin bitmaps are looked up by relative paths such as "BMP/LOGIN/...". The message router is
    // installed before any dialog exists.
    void SetUp() override {
        WindowTest::SetUp();
        previousFolder_ = fs::current_path();
        fs::current_path(ORMIDON_TEST_SKIN_DIR);  // "BMP\LOGIN\..." in test colours
        SetWindowMessageRouter(&router_);
        // If the recorder cannot start, the fatal failure skips the test body, but TearDown still
        // runs.
        ASSERT_TRUE(test::StartOnTypablePort(device));
        g_strLocalIPAddress.Set("127.0.0.1");
        dialog = std::make_unique<LoginDialog>();
        dialog->m_strServerAddress = "127.0.0.1";
        dialog->m_strUserName = "admin";
        dialog->m_strPortText = std::to_string(device.Port());
        // An optional is used so that Ended() can tell "not finished yet" apart from any finished
        // code, including 0.
        QObject::connect(dialog.get(), &QDialog::finished, [this](int r) { result = r; });
    }
    // The dialog is destroyed first, while the recorder and router still exist. After that the
    // program folder override, the recorder, the router, the session cookie and the working folder
    // are undone.
    void TearDown() override {
        dialog.reset();
        SetProgramFolderForTesting({});
        device.Stop();
        SetWindowMessageRouter(nullptr);
        ClearSessionCookie();
        fs::current_path(previousFolder_);
    }

    // open() returns at once, unlike exec(), so the test spins the event loop until the window
    // shows. A fatal failure here only returns from Open, and the calling test goes on.
    void Open() {
        dialog->open();
        ASSERT_TRUE(ProcessEventsUntil([&] { return dialog->isVisible(); }));
    }
    // The control is found by its numeric id. The result can be null, and the missing-skin test
    // relies on that for Connect.
    QLineEdit* Edit(int id) { return FindControl<QLineEdit>(dialog.get(), id); }
    // click() emits clicked synchronously, just as a user's click would.
    void Click(int id) {
        auto* button = FindControl<QAbstractButton>(dialog.get(), id);
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    // Only a press is sent, with no release. sendEvent delivers it straight to the target widget,
    // whatever widget holds the focus.
    void Press(QWidget* target, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
    // The colour shown at a point of the window.
    uint32_t ColourAt(int x, int y) { return GrabWindow(dialog.get()).pixel(x, y) & 0xFFFFFF; }
    // Spins the event loop until finished has been emitted, and returns false if
    // ProcessEventsUntil gives up first.
    bool Ended() {
        return ProcessEventsUntil([&] { return result.has_value(); });
    }
    // Spins the event loop until the dialog has marked the login as refused.
    bool Failed() {
        return ProcessEventsUntil([&] { return dialog->m_fLoginFailed; });
    }

    // Collects the ids of the message boxes the dialog raised; tests compare them with Ids().
    test::RecordingMessageBoxes boxes;
    // The recorder the dialog logs into. Its Sessions() and its server log show what reached it.
    sim::SimulatedRecorder device;
    test::AppRecordScope scope;
    std::unique_ptr<LoginDialog> dialog;
    // Stays empty until finished fires. Tests that reopen the dialog reset it themselves.
    std::optional<int> result;

  private:
    // Delivers posted window messages; installed in SetUp and removed in TearDown.
    QtWindowMessageRouter router_;
    // The working folder from before SetUp, restored in TearDown.
    fs::path previousFolder_;
};

// Each test skin bitmap has its own colour, so a sampled pixel shows which bitmap was drawn there.
uint32_t Colour(const char* file) { return *skin::TestColourOf(file); }

TEST_F(LoginDialogTest, OpensSkinnedWithTheTextsItWasGiven) {
    Open();
    EXPECT_EQ(dialog->size(), QSize(304, 341));
    // The ids 1040, 1043, 1042 and 1044 hold the user name, password, address and port text set in
    // SetUp.
    EXPECT_EQ(Edit(1040)->text(), "admin");
    EXPECT_EQ(Edit(1043)->text(), "");
    EXPECT_EQ(Edit(1043)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Edit(1042)->text(), "127.0.0.1");
    EXPECT_EQ(Edit(1044)->text().toStdString(), std::to_string(device.Port()));
    EXPECT_EQ(Edit(1042)->geometry(), QRect(93, 172, 180, 28));

    // Each point lies inside one skin part and must show that part's test colour.
    EXPECT_EQ(ColourAt(150, 240), Colour("BMP/LOGIN/spacer.bmp"));
    EXPECT_EQ(ColourAt(10, 20), Colour("BMP/LOGIN/left_top.bmp"));
    EXPECT_EQ(ColourAt(150, 5), Colour("BMP/LOGIN/top_middle1.bmp"));
    EXPECT_EQ(ColourAt(150, 330), Colour("BMP/LOGIN/down_middle.bmp"));
    // The version "1.0.6.9" in digit bitmaps from x = 182, ten pixels apiece.
    EXPECT_EQ(ColourAt(186, 20), Colour("BMP/LOGIN/login_1.bmp"));
    // Digit slots start at 182 and are ten pixels wide: x 186 is in slot 0 ('1'), 196 in slot 1
    // (point), 216 in slot 3 (point) and 226 in slot 4 ('6').
    EXPECT_EQ(ColourAt(196, 20), Colour("BMP/LOGIN/login_point.bmp"));
    EXPECT_EQ(ColourAt(216, 20), Colour("BMP/LOGIN/login_point.bmp"));
    EXPECT_EQ(ColourAt(226, 20), Colour("BMP/LOGIN/login_6.bmp"));

    // One row per skinned button: its id, its geometry, its tooltip and its bitmap.
    struct Button {
        int id;
        QRect place;
        const char* tip;
        const char* picture;
    };
    const Button buttons[] = {
        {8440, {30, 50, 34, 34}, "Address", "BMP/LOGIN/address.bmp"},
        {8441, {80, 50, 34, 34}, "Search", "BMP/LOGIN/search.bmp"},
        {8442, {130, 50, 34, 34}, "Player", "BMP/LOGIN/player.bmp"},
        {8443, {180, 50, 34, 34}, "Copy", "BMP/LOGIN/copy.bmp"},
        {8527, {230, 50, 34, 34}, "Upgrade Firmware", "BMP/LOGIN/download.BMP"},
        {8444, {50, 275, 32, 32}, "Connect", "BMP/LOGIN/enter.bmp"},
        {8445, {215, 275, 32, 32}, "Cancel", "BMP/LOGIN/cancel.bmp"},
        {8528, {30, 100, 28, 28}, "User Name", "BMP/LOGIN/name.BMP"},
        {8529, {30, 136, 28, 28}, "Password", "BMP/LOGIN/password.BMP"},
        {8530, {30, 172, 28, 28}, "IP", "BMP/LOGIN/ip.BMP"},
        {8531, {30, 208, 28, 28}, "Port", "BMP/LOGIN/port.BMP"},
    };
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.id);
        auto* button = FindControl<CVtxButton>(dialog.get(), b.id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), b.place);
        EXPECT_EQ(button->toolTip().toStdString(), b.tip);
        // The sample sits 5 px inside the button's top-left corner, so it hits the button's own
        // bitmap and not the background around it.
        EXPECT_EQ(ColourAt(b.place.x() + 5, b.place.y() + 5), Colour(b.picture));
    }
    EXPECT_EQ(dialog->toolTip(), "LOGIN");
    // The screenshot is saved for a person to look at; it checks nothing.
    ormidon::testing::SaveScreenshot(dialog.get(), "login-window");
}

TEST_F(LoginDialogTest, PortEditClampsWhatIsTyped) {
    Open();
    struct Case {
        const char* typed;
        const char* shown;
        int32_t port;
    };
    // Non-digits are dropped ("8a0" gives "80", "-5" gives "5"). Leading zeros go, but a lone zero
    // stays. Anything above 9999 becomes 9999. A text with no digits becomes "80", while an empty
    // text stays empty and m_nPort is 80.
    const Case cases[] = {
        {"12345", "9999", 9999},
        {"00", "0", 0},
        {"0", "0", 0},
        {"-5", "5", 5},
        {"8a0", "80", 80},
        {"080", "80", 80},
        {"", "", 80},
        {"abc", "80", 80},
        {"99999999999999999999", "9999", 9999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Edit(1044)->setText(c.typed);
        EXPECT_EQ(Edit(1044)->text().toStdString(), c.shown);
        EXPECT_EQ(dialog->m_nPort, c.port);
        // After each rewrite the cursor sits at the end, so further typing appends.
        EXPECT_EQ(Edit(1044)->cursorPosition(), Edit(1044)->text().size());
    }
}

// The window opens with the focus in the first empty edit, so the user types what is
// missing and presses Enter.
TEST_F(LoginDialogTest, FocusStartsInTheFirstEmptyEdit) {
    struct Case {
        const char* user;
        const char* password;
        int focused;
    };
    // Each round builds a new dialog; the assignment destroys the previous one. When a user name
    // is given, the focus goes to the password edit even if a password is filled in too.
    for (const Case c : {Case{"admin", "", 1043}, Case{"", "", 1040}, Case{"admin", "x", 1043}}) {
        dialog = std::make_unique<LoginDialog>();
        dialog->m_strServerAddress = "127.0.0.1";
        dialog->m_strPortText = std::to_string(device.Port());
        dialog->m_strUserName = c.user;
        dialog->m_strUserPassword = c.password;
        Open();
        EXPECT_EQ(dialog->focusWidget(), Edit(c.focused)) << c.user << "/" << c.password;
    }
}

TEST_F(LoginDialogTest, EnterInThePasswordEditLogsInAndEndsWithOne) {
    Open();
    Edit(1043)->setText("admin");
    Edit(1043)->setFocus();
    // Return in the password edit acts as Connect. Ended waits until the success message from the
    // worker closes the window with 1.
    Press(Edit(1043), Qt::Key_Return);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(g_lpApp->w_LoginResult, kLoginSucceeded);
    ASSERT_EQ(device.Sessions().size(), 1u);
    // The stored cookie is the session the recorder issued for this one login.
    EXPECT_EQ(GetSessionCookie(), device.Sessions()[0]);
    EXPECT_EQ(g_lpApp->CSettingINI.m_strPassword, "admin");
    // A successful login raises no message box.
    EXPECT_TRUE(boxes.Ids().empty());
}

TEST_F(LoginDialogTest, ARefusedLoginShowsItsReasonAndTheWindowStays) {
    struct Case {
        const char* name;
        const char* password;
        std::optional<sim::Fault> fault;
        const char* text;
    };
    // The first case is refused with no fault added. The other two have the recorder answer status
    // 202, or a body whose Product-ID is unknown.
    const Case cases[] = {
        {"wrong password", "wrong", std::nullopt, "Login procedure failed"},
        {"too many users", "admin", sim::Fault::Status(202), "Too many user"},
        {"unknown product", "admin", sim::Fault::ReplaceBody("Session-ID=x;Product-ID=Q77Q;"),
         "No support this device"},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case adds its fault just before its own Connect, after the previous case has
        // already failed.
        if (c.fault) device.Server().AddFault(*c.fault);
        Edit(1043)->setText(c.password);
        // All cases use the same open window, so it must stay usable after every failure.
        Click(LoginDialog::kIdConnect);
        ASSERT_TRUE(Failed());
        EXPECT_EQ(dialog->m_strFailText, c.text);
        EXPECT_FALSE(dialog->m_fAnimating);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(result.has_value());
        // The password is selected for typing it again.
        EXPECT_EQ(dialog->focusWidget(), Edit(1043));
        EXPECT_EQ(Edit(1043)->selectedText().toStdString(), c.password);
        // The text is drawn in its blue where the bar was.
        const QImage shown = GrabWindow(dialog.get());
        // Scans the 126 x 17 band from (74, 245) for the failure text colour; a single matching
        // pixel is enough.
        bool blue = false;
        for (int x = 74; x < 200 && !blue; ++x) {
            for (int y = 245; y < 262 && !blue; ++y)
                blue = (shown.pixel(x, y) & 0xFFFFFF) == 0x0014FF;
        }
        EXPECT_TRUE(blue);
    }
    ormidon::testing::SaveScreenshot(dialog.get(), "login-window-failed");

    // A progress step that arrives after the failure leaves the text alone.
    PostWindowMessage(dialog->GetSafeHwnd(), WM_LOGINANIMATE);
    // Gives the event loop time to deliver the posted message.
    ProcessEventsFor(20);
    EXPECT_FALSE(dialog->m_fAnimating);
    EXPECT_TRUE(dialog->m_fLoginFailed);
}

TEST_F(LoginDialogTest, AFailuresTextGoesWithANewAddressOrPort) {
    struct Case {
        const char* name;
        std::function<void()> change;
        bool clears;
    };
    // Rewriting the address or editing the address or port text clears the failure. Writing back
    // the same texts, or typing in the user name, leaves it.
    const Case cases[] = {
        {"the device search fills in another address",
         [this] {
             // The UpdateData(true)/(false) round trip moves the texts through the dialog's
             // members, which is how a search result reaches the edits.
             dialog->UpdateData(true);
             dialog->m_strServerAddress = "127.0.0.31";
             dialog->UpdateData(false);
         },
         true},
        {"the address is typed",
         [this] { QTest::keyClick(Edit(LoginDialog::kIdServerAddress), '5'); }, true},
        {"the port is typed",
         [this] { QTest::keyClick(Edit(LoginDialog::kIdPort), Qt::Key_Backspace); }, true},
        {"the search is left without a choice: the same texts again",
         [this] {
             dialog->UpdateData(true);
             dialog->UpdateData(false);
         },
         false},
        {"another user name", [this] { QTest::keyClick(Edit(1040), 'x'); }, false},
    };
    Open();
    const std::string port = std::to_string(device.Port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier rounds changed the address and port, so both are restored. Each Connect then
        // reaches the recorder again with a wrong password.
        Edit(LoginDialog::kIdServerAddress)->setText("127.0.0.1");
        Edit(LoginDialog::kIdPort)->setText(QString::fromStdString(port));
        Edit(1043)->setText("wrong");
        Click(LoginDialog::kIdConnect);
        ASSERT_TRUE(Failed());
        c.change();
        EXPECT_EQ(dialog->m_fLoginFailed, !c.clears);
        // The text is drawn only while it stands.
        const QImage shown = GrabWindow(dialog.get());
        bool blue = false;
        for (int x = 74; x < 200 && !blue; ++x) {
            for (int y = 245; y < 262 && !blue; ++y)
                blue = (shown.pixel(x, y) & 0xFFFFFF) == 0x0014FF;
        }
        EXPECT_EQ(blue, !c.clears);
    }
}

TEST_F(LoginDialogTest, AnEmptyAccountIsRefusedBeforeAnythingIsSent) {
    Open();
    // First try: user "admin" and an empty password.
    Click(LoginDialog::kIdConnect);  // no password
    // Second try: an empty user with a password, sent with the keypad Enter.
    Edit(1040)->setText("");
    Edit(1043)->setText("admin");
    Press(Edit(1043), Qt::Key_Enter);
    ProcessEventsFor(20);
    // Each refused try raises one box, and both boxes have the same id.
    EXPECT_EQ(boxes.Ids(), (std::vector<uint32_t>{4081, 4081}));
    // Neither try sent anything to the recorder.
    EXPECT_EQ(device.Server().LogSize(), 0u);
    EXPECT_FALSE(dialog->m_fAnimating);
}

TEST_F(LoginDialogTest, ASecondConnectStopsTheFirstAndStartsAnew) {
    // The stall holds the first login request without an answer.
    device.Server().AddFault(sim::Fault::Stall("/Login.cgi"));
    Open();
    Edit(1043)->setText("admin");
    Click(LoginDialog::kIdConnect);
    // At least two progress steps show that the first attempt is under way.
    ASSERT_TRUE(ProcessEventsUntil([&] { return dialog->m_byAnimateStep >= 2; }));
    // The first login is held at the recorder, so the stall cannot fall on the second.
    ASSERT_TRUE(ProcessEventsUntil([&] { return device.Server().Stalling() == 1; }));
    ASSERT_EQ(device.Server().LogSize(), 1u);

    // The second Connect resets the bar to step 0 at once and sends a fresh request, which gets an
    // answer.
    Click(LoginDialog::kIdConnect);
    EXPECT_EQ(dialog->m_byAnimateStep, 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(device.Server().LogSize(), 2u);
    EXPECT_EQ(ThreadSlot::OverrunCount(), 0u);
    // Releases the held first request before TearDown stops the recorder.
    device.Server().EndStalls();
}

TEST_F(LoginDialogTest, CancelEscapeAndCloseLeaveWithTwo) {
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        // result still holds the previous round's code, and Open reopens the same dialog.
        result.reset();
        Open();
        if (way == 0) Click(LoginDialog::kIdCancel);
        if (way == 1) Press(Edit(1040), Qt::Key_Escape);
        // A QDialog turns a close into a reject, so this ends with 2 as well.
        if (way == 2) dialog->close();
        ASSERT_TRUE(Ended());
        EXPECT_EQ(result, 2);
    }
    // None of the three ways sent a request.
    EXPECT_EQ(device.Server().LogSize(), 0u);
}

TEST_F(LoginDialogTest, WithoutItsSkinTheWindowStillOpensAndLogsIn) {
    test::TempFolder empty;
    // With both the working folder and the program folder empty, no skin bitmap can be found.
    fs::current_path(empty.path());
    SetProgramFolderForTesting(empty.path());
    Open();
    // Without the skin there is no Connect button, so Return is the way to log in.
    EXPECT_EQ(FindControl(dialog.get(), LoginDialog::kIdConnect), nullptr);
    GrabWindow(dialog.get());  // paints without the bitmaps
    Edit(1043)->setText("admin");
    Press(Edit(1043), Qt::Key_Return);
    // Waits until the bar runs or the window has already ended, then paints once more in that
    // state.
    ASSERT_TRUE(ProcessEventsUntil([&] { return dialog->m_fAnimating || result.has_value(); }));
    GrabWindow(dialog.get());
    ASSERT_TRUE(Ended());
    EXPECT_EQ(result, 1);
}

// The record folder and a stand-in player that notes its arguments.
class PlayerTest : public LoginDialogTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(LoginDialogTest::SetUp());
        // The path is set without a trailing slash; one test adds a slash to check both forms.
        g_lpApp->CSettingINI.m_strRecordPath = records.path().string();  // no "/" at the end
        SetProgramFolderForTesting(programFolder.path());
        const fs::path player = programFolder / "Tamburo";
        test::WriteFile(player, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$0.args\"\n");
        // owner_all sets rwx for the owner and clears everyone else's bits, which makes the script
        // executable.
        fs::permissions(player, fs::perms::owner_all);
    }

    // Writes a record file with the given age in seconds.
    void Record(const char* name, int secondsOld) {
        test::WriteFile(records / name, "x");
        // Ages are taken from now_, which is read once, so two files of the same age get exactly
        // equal times.
        fs::last_write_time(records / name, now_ - std::chrono::seconds(secondsOld));
    }
    // What the player was started with, once it ran.
    std::string PlayerArguments() {
        const fs::path noted = programFolder / "Tamburo.args";
        // The script writes the file only after it starts, so this waits for a non-empty file. It
        // gives "not started" if WaitUntil gives up.
        if (!test::WaitUntil([&] { return fs::exists(noted) && fs::file_size(noted) > 0; })) {
            return "not started";
        }
        return test::ReadFile(noted);
    }

    test::TempFolder records;
    test::TempFolder programFolder;

  private:
    const fs::file_time_type now_ = fs::file_time_type::clock::now();
};

TEST_F(PlayerTest, NewestRecordFileIsTheLastWrittenAndTiesGoByName) {
    // An empty record folder gives an empty path.
    EXPECT_EQ(LoginDialog::FindNewestRecordFile(), "");
    Record("old.vse", 300);
    Record("cam1.VSE", 100);
    Record("Cam2.vse", 100);  // as new as cam1, and first by name
    Record("newer.txt", 10);
    // The newest entry is a directory named like a record, and it must be skipped. The newest
    // file, newer.txt, does not end in .vse.
    fs::create_directory(records / "newest.vse");
    EXPECT_EQ(LoginDialog::FindNewestRecordFile(), (records / "Cam2.vse").string());

    // A trailing slash in the record path gives the same result.
    g_lpApp->CSettingINI.m_strRecordPath = records.path().string() + "/";
    EXPECT_EQ(LoginDialog::FindNewestRecordFile(), (records / "Cam2.vse").string());
    // A record folder that does not exist gives an empty path.
    g_lpApp->CSettingINI.m_strRecordPath = (records / "missing").string();
    EXPECT_EQ(LoginDialog::FindNewestRecordFile(), "");
}

TEST_F(PlayerTest, PlayerButtonPlaysTheNewestRecordingAsItsOwnArgument) {
    Record("with space.vse", 5);
    Open();
    Click(LoginDialog::kIdPlayer);
    // The space does not split the path: the player gets one argument.
    EXPECT_EQ(PlayerArguments(), "1|" + (records / "with space.vse").string() + "|");
    EXPECT_TRUE(boxes.Ids().empty());
}

// Without a recording the player's Open... starts where Network Backup downloads to; with
// no download folder set the player starts without argument.
TEST_F(PlayerTest, WithoutRecordingsThePlayerOpensInTheDownloadFolder) {
    const std::string downloads = records.path().string() + "/downloads/";
    const struct {
        std::string folder;
        std::string arguments;
    } cases[] = {{downloads, "2|--open-folder|" + downloads + "|"}, {"", "0|"}};
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // The previous round's file is removed, so PlayerArguments waits for this round's run.
        fs::remove(programFolder / "Tamburo.args");
        g_lpApp->CSettingINI.m_strNetworkFileDirectory = c.folder;
        Click(LoginDialog::kIdPlayer);
        EXPECT_EQ(PlayerArguments(), c.arguments);
    }
}

TEST_F(PlayerTest, APlayerThatCannotStartIsReported) {
    // With the script removed, the player cannot start.
    fs::remove(programFolder / "Tamburo");
    Open();
    Click(LoginDialog::kIdPlayer);
    EXPECT_EQ(boxes.Ids(), std::vector<uint32_t>{4098});
}

}  // namespace
