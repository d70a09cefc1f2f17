// The program's dialogs on a real X display with a window manager
// (tests/scripts/display_program_test.sh runs them under openbox and under metacity): each
// names the shown window that opened it as its owner (WM_TRANSIENT_FOR), and the login
// window, the program's first, names none. A dialog that named the program's hidden group
// leader would be taken as transient for every window of the program, kept above them all.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "../../support/DisplayGuard.h"
#include "../../support/RecorderRequests.h"
#include "../../support/TypablePort.h"
#include "../../support/WindowManagerLog.h"
#include "../../support/XDisplay.h"
#include "../MainWindowFixture.h"
#include "backup/CPlaybackSearchDlg.h"
#include "backup/DiscBurnPrompts.h"
#include "liveview/CColorAdjustDlg.h"
#include "net/LoginWorker.h"
#include "platform/Clock.h"
#include "platform/window/ControlId.h"
#include "platform/window/WindowManager.h"
#include "sim/Fault.h"
#include "tools/CAddressBookDialog.h"
#include "tools/CConnectDialog.h"
#include "tools/CUpgradeFWDlg.h"
#include "tools/LoginDialog.h"

namespace ormidon::test {
namespace {

uint32_t Id(QWidget* window) { return static_cast<uint32_t>(window->winId()); }

// What a window of the program is, by its class.
std::string KindOf(QWidget* window) {
    if (dynamic_cast<LoginDialog*>(window)) return "login";
    if (dynamic_cast<CAddressBookDialog*>(window)) return "address book";
    if (dynamic_cast<CConnectDialog*>(window)) return "connect";
    if (dynamic_cast<CUpgradeFWDlg*>(window)) return "firmware upgrade";
    if (dynamic_cast<QFileDialog*>(window)) return "file";
    if (dynamic_cast<CColorAdjustDlg*>(window)) return "colour";
    if (dynamic_cast<CPlaybackSearchDlg*>(window)) return "playback search";
    if (dynamic_cast<CQuorrelDlg*>(window)) return "main";
    return window->metaObject()->className();
}

class DialogOwnerOnDisplayTest : public MainWindowTest {
  protected:
    struct Seen {
        uint32_t window = 0;
        std::vector<uint32_t> owner;  // WM_TRANSIENT_FOR, empty when absent
        bool ownerManaged = false;    // the window it names was managed then
    };
    // A window that must come, and the kind of the window it names as its owner (empty:
    // none).
    struct Expected {
        std::string kind;
        std::string owner;
    };

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MainWindowTest::SetUp());
        guard.Start(modalBound);
        ASSERT_TRUE(display.Open()) << "not an X display: QT_QPA_PLATFORM=xcb";
        ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
        // Each top-level window of the program is read once the window manager manages it,
        // and its kind's answer (from the event loop) ends it.
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [this] {
            for (QWidget* shown : QApplication::topLevelWidgets()) {
                if (!shown->isVisible() || shown->windowHandle() == nullptr) continue;
                const uint32_t id = Id(shown);
                if (ids.count(id) != 0 || !display.Managed(id)) continue;
                ids.insert(id);
                const std::string kind = KindOf(shown);
                const auto owner = display.Values(id, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
                seen[kind] = {id, owner, owner.size() == 1 && display.Managed(owner[0])};
                const auto answer = answers.find(kind);
                if (answer != answers.end())
                    QTimer::singleShot(0, shown, [shown, act = answer->second] { act(shown); });
            }
        });
        watch.start();
    }
    void TearDown() override {
        watch.stop();
        // The window manager found no owner it could not take (metacity says so in its log;
        // openbox does not): what it wrote during the test.
        const std::string written = wmLog.WrittenSince();
        EXPECT_EQ(written.find("Invalid WM_TRANSIENT_FOR"), std::string::npos) << written;
        if (g_lpLogin) g_lpLogin->StopThread();
        MainWindowTest::TearDown();
    }

    // Runs `steps` in `window`'s modal loop, as the program runs it, and ends the loop after.
    void InModalLoop(QDialog& window, const std::function<void()>& steps) {
        bool ran = false;
        QTimer::singleShot(0, &window, [&] {
            EXPECT_TRUE(WaitFor([&] { return seen.count(KindOf(&window)) != 0; }));
            steps();
            ran = true;
            window.done(0);
        });
        window.exec();
        EXPECT_TRUE(ran);
    }

    // Each window came and named its owner, shown and managed, or none.
    void ExpectOwners(const std::vector<Expected>& windows) {
        for (const Expected& expected : windows) {
            SCOPED_TRACE(expected.kind);
            const auto found = seen.find(expected.kind);
            ASSERT_NE(found, seen.end()) << "never shown";
            if (expected.owner.empty()) {
                EXPECT_TRUE(found->second.owner.empty());
                continue;
            }
            ASSERT_EQ(seen.count(expected.owner), 1u) << expected.owner;
            EXPECT_EQ(found->second.owner, std::vector<uint32_t>{seen[expected.owner].window});
            EXPECT_TRUE(found->second.ownerManaged);
        }
    }

    static void Reject(QWidget* window) { static_cast<QDialog*>(window)->reject(); }

    DisplayGuard guard;
    XDisplay display;
    WindowManagerLog wmLog;
    QTimer watch;
    std::set<uint32_t> ids;
    std::map<std::string, Seen> seen;
    std::map<std::string, std::function<void(QWidget*)>> answers;
};

TEST_F(DialogOwnerOnDisplayTest, WithAWindowManagerTheLoginWindowsDialogsNameIt) {
    // The logins' time-outs run on a clock that stands still: on a busy computer a login
    // still takes as long as the display takes.
    TestClock clock;
    ScopedClockOverride useClock{clock};
    DisplayGuard::Stepping stepping{guard, clock};
    // A recorder on a port the login window takes, of a family whose upgrade takes a
    // package, which Find... picks in a file dialog.
    sim::SimulatedRecorder recorder;
    ASSERT_TRUE(StartOnTypablePort(recorder));
    sim::DeviceIdentity identity;
    identity.productId = "N25V";
    identity.firmwareVersion = "0001";
    recorder.SetIdentity(identity);
    recorder.SetAccounts({{"admin", "admin", 30}});
    LoginDialog login;
    login.m_strServerAddress = "127.0.0.1";
    login.m_strUserName = "admin";
    login.m_strUserPassword = "admin";
    login.m_strPortText = std::to_string(recorder.Port());
    // The first connect window stays until its login is held at the recorder, and is left:
    // its login ends with it. Only then are the stalls ended, so the stall cannot fall on the
    // second's login, which logs in.
    recorder.Server().AddFault(sim::Fault::Stall("/Login.cgi"));
    answers["address book"] = Reject;
    bool leftOne = false;
    answers["connect"] = [&](QWidget* connect) {
        if (leftOne) return;
        leftOne = true;
        EXPECT_TRUE(WaitFor([&] { return recorder.Server().Stalling() == 1; }))
            << "the first login did not reach the recorder: "
            << RequestTargets(recorder.Server(), "/Login.cgi").size() << " logins";
        recorder.Server().ClearFaults();
        Reject(connect);
        recorder.Server().EndStalls();
    };
    answers["file"] = Reject;
    answers["firmware upgrade"] = [](QWidget* upgrade) {
        if (auto* find = FindControl<QPushButton>(upgrade, CUpgradeFWDlg::kIdFind)) find->click();
        Reject(upgrade);
    };
    InModalLoop(login, [&] {
        for (const int button : {LoginDialog::kIdAddressBook, LoginDialog::kIdUpgradeFirmware,
                                 LoginDialog::kIdUpgradeFirmware}) {
            auto* found = FindControl<QAbstractButton>(&login, button);
            ASSERT_NE(found, nullptr) << button;
            found->click();
        }
    });
    // Find...'s file dialog belongs to the upgrade window.
    ExpectOwners({{"login", ""},
                  {"address book", "login"},
                  {"connect", "login"},
                  {"firmware upgrade", "login"},
                  {"file", "firmware upgrade"}});
    EXPECT_TRUE(boxes.Ids().empty()) << ::testing::PrintToString(boxes.Ids());
    if (g_lpLogin) g_lpLogin->StopThread();
    recorder.Server().EndStalls();
}

TEST_F(DialogOwnerOnDisplayTest, WithAWindowManagerTheMainWindowsDialogsNameIt) {
    LogIn({.product = "P51K"});
    window = std::make_unique<CQuorrelDlg>();
    ASSERT_EQ(window->OnInitDialog(), 1);
    app.f_VideoServerConnected = 1;
    answers["colour"] = Reject;
    answers["playback search"] = Reject;
    answers["file"] = Reject;
    InModalLoop(*window, [&] {
        window->OnCommand(CQuorrelDlg::kIdColour);
        window->OnPlaybackSearch();
        // The disc image's Save As, asked from the window thread.
        QtDiscBurnPrompts prompts;
        EXPECT_EQ(prompts.AskImageFile("disc.iso", "ISO image (*.iso)|*.iso", std::stop_token()),
                  "");
    });
    ExpectOwners({{"main", ""}, {"colour", "main"}, {"playback search", "main"}, {"file", "main"}});
    EXPECT_TRUE(boxes.Ids().empty());
}

}  // namespace
}  // namespace ormidon::test
