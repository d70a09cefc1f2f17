#pragma once
// What the display tests of a download share: the display as the window manager and the X
// server have it, and a download of the simulated recorder's shown as the Network Backup page
// shows it, with Tamburo built for these tests (tests/backup/CMakeLists.txt).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "../../support/DisplayGuard.h"
#include "../../support/EndProgram.h"
#include "../../support/EngineHarness.h"
#include "../../support/OtherProgram.h"
#include "../../support/TempFolder.h"
#include "../../support/TestWindowManager.h"
#include "../../support/XDisplay.h"
#include "../../support/XTestDisplay.h"
#include "../BackupJobOnDevice.h"
#include "backup/BackupPlayerHandOff.h"
#include "backup/CDownloadProgressDlg.h"
#include "backup/DiscLayer.h"
#include "backup/PlayerWindowOrder.h"
#include "core/PlaybackProgram.h"
#include "core/ServerAddress.h"
#include "core/SessionCookie.h"
#include "platform/Paths.h"
#include "platform/RecordingMessageBoxSink.h"
#include "platform/window/ControlId.h"
#include "platform/window/PlaceBeside.h"
#include "platform/window/WindowManager.h"
#include "platform/window/testing/WindowTesting.h"
#include "sim/SimulatedRecorder.h"

namespace ormidon::test {

// The display as the window manager and the X server have it, and asked as a user's hand
// or a window of the player would ask.
class Display : public XDisplay {
  public:
    // The window that `window` is kept above (WM_TRANSIENT_FOR), 0 when none.
    uint32_t TransientFor(uint32_t window) const {
        const auto owner = Values(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
        return owner.empty() ? 0 : owner[0];
    }
    // True when `window` is a program's client leader (its WM_CLIENT_LEADER names itself): a
    // window that is never shown.
    bool ClientLeader(uint32_t window) const {
        const auto leader = Values(window, "WM_CLIENT_LEADER", XCB_ATOM_WINDOW);
        return leader.size() == 1 && leader[0] == window;
    }

    // The display's own view, without a window manager: the top-level windows bottom to top
    // and the window with the keyboard.
    std::vector<uint32_t> TopLevels() const {
        XReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr),
            &std::free);
        if (!tree) return {};
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        return {children, children + xcb_query_tree_children_length(tree.get())};
    }
    uint32_t Focus() const {
        XReply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr),
            &std::free);
        return focus ? focus->focus : 0;
    }
    bool Viewable(uint32_t window) const {
        XReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, window), nullptr),
            &std::free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    // Gives the keyboard to `window` (XCB_NONE: to nobody).
    void Focus(uint32_t window) const {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_NONE, window, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }
    // What a window of the player does as it opens where nobody manages the windows: it
    // comes to the top and takes the keyboard.
    void RaiseAndFocus(uint32_t window) const {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }
};

// A window's frame as the window manager has it, for a failure's message.
inline std::string Text(const std::optional<ormidon::WindowFrame>& frame) {
    if (!frame) return "(none)";
    const QRect& r = frame->frame;
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " +
           std::to_string(r.x()) + "," + std::to_string(r.y());
}

class DynamicDownloadOnDisplayTest : public ormidon::testing::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        guard.Start(modalBound);
        ASSERT_TRUE(display.Open()) << "not an X display: QT_QPA_PLATFORM=xcb and DISPLAY";
        // What is asked of the window manager from now on, for a failure's message.
        display.WatchRequests();
        ormidon::SetMessageBoxSink(&boxes);
        ormidon::SetProgramFolderForTesting(ORMIDON_PLAYER_FOLDER);
        ASSERT_TRUE(LogInToDevice(device, scope));
        job = BackupJobOn(device, folder.path());
        // The reply comes in steps that the test lets go.
        device.Backup().SetScript({.beforeWrite = [this](uint64_t sent) {
            WaitUntil([&] { return sent < allowed.load(); }, kDisplayBoundMs);
        }});
    }
    void TearDown() override {
        allowed = UINT64_MAX;
        EndPlayer();
        // Kept workers wait in their sockets on this test's clock: they end before it goes.
        EXPECT_TRUE(WaitUntil([] { return KeptDiscWork() == 0; }, kDisplayBoundMs));
        device.Backup().SetScript({});
        ClearSessionCookie();
        ormidon::SetProgramFolderForTesting({});
        ormidon::SetMessageBoxSink(nullptr);
    }

    // The display's view for a failure's message: the window manager, the active window, the
    // stacking with whose each window is and what the test calls it, and the requests that
    // led there.
    std::string View() const { return display.WindowManagerName() + ": " + display.Describe(); }

    // The player this test started ends, and the link forgets it.
    void EndPlayer() {
        const auto player = static_cast<pid_t>(BackupPlayerLink().dw_BackupPlayerProcessId.load());
        ForgetBackupPlayer();
        EndProgram(player, std::filesystem::path(ORMIDON_PLAYER_FOLDER) / "Tamburo");
    }
    // Starts Tamburo on the download's file as the Network Backup page does; its window, once
    // the window manager shows it (or at once, when not `shown`). `held`: Tamburo stops itself
    // after its HELLO, before its window is shown, until LetPlayerGo.
    // Its start has a bound of its own: the wait for its HELLO runs on the test clock, and a
    // player still not there after the display bound gets the wait's whole bound, so that the
    // test fails, saying so, instead of hanging. Its show has the display bound too.
    uint32_t StartPlayer(bool held = false, bool shown = true) {
        constexpr int kBoundS = kDisplayBoundMs / 1000;
        // The test's Tamburo stops when this file is there beside the download's, which it
        // looks for once it said HELLO.
        const std::filesystem::path hold = job.file.string() + ORMIDON_PLAYER_HOLD_SUFFIX;
        if (held) WriteFile(hold, "");
        struct Remove {
            const std::filesystem::path& file;
            ~Remove() {
                std::error_code error;
                std::filesystem::remove(file, error);
            }
        } removeHold{hold};
        std::atomic<bool> returned{false};
        std::atomic<bool> timedOut{false};
        std::thread bound([&] {
            if (!WaitUntil([&] { return returned.load(); }, kDisplayBoundMs)) {
                timedOut = true;
                clock.Advance(kPlayerHelloWaitMs);
            }
        });
        bool chosen = false;
        {
            // The window thread waits for the HELLO in the call: the bound above is its own.
            DisplayGuard::Holding holding(guard);
            chosen = ChooseBackupPlayer(true, job.file.string(), 0);
        }
        returned = true;
        bound.join();
        EXPECT_TRUE(chosen && boxes.Ids().empty() && !timedOut)
            << (timedOut ? "Tamburo did not start within " + std::to_string(kBoundS) + " s"
                         : std::string("Tamburo did not start"))
            << ": messages " << ::testing::PrintToString(boxes.Ids());
        const auto player = static_cast<uint32_t>(BackupPlayerLink().h_BackupPlayerWnd.load());
        if (player == 0) return 0;
        display.Name(player, "the player");
        if (held) {
            // It said HELLO; it stops itself right after.
            EXPECT_TRUE(WaitFor([&] { return PlayerState() == 'T'; }))
                << "Tamburo did not stop after its HELLO within " << kBoundS << " s: state "
                << PlayerState();
        } else if (shown) {
            EXPECT_TRUE(WaitFor([&] { return PlayerShown(player); }))
                << "Tamburo did not show within " << kBoundS << " s: " << View();
        }
        return player;
    }
    // The state letter of the player's process in /proc (R, S, T, ...); 0 when it is not there.
    char PlayerState() const {
        const auto pid = BackupPlayerLink().dw_BackupPlayerProcessId.load();
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (pid == 0 || !std::getline(stat, line)) return 0;
        // The name in parentheses may hold blanks: the state follows its closing one.
        const auto close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
    }
    void LetPlayerGo() {
        const auto pid = static_cast<pid_t>(BackupPlayerLink().dw_BackupPlayerProcessId.load());
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, SIGCONT), 0);
    }
    // The window manager shows the player's window (placed, framed, mapped); without one, it
    // is mapped and has taken the keyboard, as it does once shown.
    bool PlayerShown(uint32_t player) const {
        if (!ormidon::WindowManagerRuns())
            return display.Viewable(player) && display.Focus() == player;
        return ormidon::IsShownWindowOf(player, BackupPlayerLink().dw_BackupPlayerProcessId.load());
    }
    // Lets `bytes` more of the reply go and waits until the window reported them.
    void LetGo(uint64_t bytes, CDownloadProgressDlg& window) {
        allowed += bytes;
        auto* progress =
            ormidon::FindControl<QProgressBar>(&window, CDownloadProgressDlg::kIdProgress);
        const int percent = static_cast<int>(std::min<uint64_t>(allowed, 1 << 20) * 100 >> 20);
        ASSERT_TRUE(WaitFor([&] { return progress->value() >= percent - 1; }))
            << "progress " << progress->value() << ", status " << window.LastStatus();
    }
    // Once the window manager has taken every request this program made before.
    void WaitForTheWindowManager() { ASSERT_TRUE(display.SyncWithWindowManager()); }
    // The window that stands for the settings sheet, with the page the download window
    // belongs to.
    void ShowSheet() {
        sheet = std::make_unique<QWidget>();
        sheet->setWindowTitle("Sheet");
        sheet->resize(900, 640);
        page = new QWidget(sheet.get());
        sheet->show();
        sheetWindow = static_cast<uint32_t>(sheet->winId());
        display.Name(sheetWindow, "the sheet");
        ASSERT_TRUE(WaitFor([&] { return display.Managed(sheetWindow); }))
            << "the sheet was not shown: " << View();
    }
    // The download window of a new download into `name` in the test folder, shown as the
    // page's exec() shows it; the reply waits for the test's steps.
    std::unique_ptr<CDownloadProgressDlg> OpenDownload(const char* name) {
        job.file = folder.path() / name;
        allowed = 0;
        auto window = std::make_unique<CDownloadProgressDlg>(page, job, false);
        window->setWindowModality(Qt::ApplicationModal);
        EXPECT_TRUE(window->OnInitDialog());
        window->show();
        display.Name(static_cast<uint32_t>(window->winId()), "the window");
        return window;
    }
    // Lets the rest of the download go and waits for its end.
    void Finish(CDownloadProgressDlg& window) {
        allowed = UINT64_MAX;
        ASSERT_TRUE(WaitFor([&] { return window.LastStatus() == kBackupFinished; }));
    }
    // Exit on the finished window, as the user clicks it.
    void Exit(CDownloadProgressDlg& window) {
        auto* exit = ormidon::FindControl<QPushButton>(&window, CDownloadProgressDlg::kIdCancel);
        ASSERT_NE(exit, nullptr);
        exit->click();
        ASSERT_FALSE(window.isVisible());
    }
    // With a window manager, the sheet and a window of `other` as large as the screen
    // (`editor`), which covers whatever comes under it. The user is back in the sheet, where
    // the download starts.
    void ShowSheetBesideAnotherProgram(OtherProgram& other, uint32_t& editor) {
        ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
        ASSERT_NO_FATAL_FAILURE(ShowSheet());
        ASSERT_TRUE(other.Connected());
        editor = other.NewWindow("Editor", true);
        display.Name(editor, "the other");
        // It takes the keyboard as it opens, maybe a moment after the window manager listed it:
        // the user's switch back comes after that.
        ASSERT_TRUE(WaitFor([&] { return display.Active() == editor; })) << View();
        display.ActivateAsUser(sheetWindow);
        ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
    }
    // The sheet, with the keyboard, on a display that `manager`, the tests' own window
    // manager, runs in place of none.
    void ShowSheetUnder(const TestWindowManager& manager) {
        ASSERT_TRUE(manager.Running()) << "the display is another window manager's";
        ASSERT_TRUE(WaitFor([] { return ormidon::WindowManagerRuns(); }));
        ASSERT_NO_FATAL_FAILURE(ShowSheet());
        display.ActivateAsUser(sheetWindow);
        ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
    }
    // Under `manager`: the sheet, beneath it a window of `other` as large as the screen
    // (`editor`), and over it Tamburo (`player`) and the download window in order, with the
    // keyboard.
    void OpenInOrderUnder(TestWindowManager& manager, OtherProgram& other, uint32_t& editor,
                          uint32_t& player, std::unique_ptr<CDownloadProgressDlg>& window) {
        ASSERT_NO_FATAL_FAILURE(ShowSheetUnder(manager));
        ASSERT_TRUE(other.Connected());
        editor = other.NewWindow("Editor", true);
        display.Name(editor, "the other");
        ASSERT_TRUE(WaitFor([&] { return display.Active() == editor; })) << View();
        display.ActivateAsUser(sheetWindow);
        ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
        player = StartPlayer();
        ASSERT_NE(player, 0u);
        window = OpenDownload("CH01_0001.dvr");
        const auto self = static_cast<uint32_t>(window->winId());
        ASSERT_TRUE(WaitFor([&] {
            return display.Active() == self &&
                   window->Order()->State() == PlayerWindowOrder::PlayerState::InOrder;
        })) << View();
    }
    // The download window `self` stands where the program places it beside Tamburo's `player`
    // (the main window's picture is none here).
    static bool BesideThePlayer(uint32_t self, uint32_t player) {
        const auto playerFrame = ormidon::FrameOfWindow(player);
        const auto frame = ormidon::FrameOfWindow(self);
        if (!playerFrame || !frame) return false;
        const QScreen* screen = QGuiApplication::screenAt(playerFrame->frame.center());
        if (screen == nullptr) return false;
        const QPoint place = ormidon::PlaceBeside(frame->frame.size(), playerFrame->frame,
                                                  screen->availableGeometry());
        return (frame->frame.topLeft() - place).manhattanLength() <= 2;
    }
    // Waits until the download window `self` stands apart from Tamburo's `player`, their
    // frames as the window manager has them: the program places it beside the player's once
    // both are shown, and again after either moved.
    ::testing::AssertionResult ApartFromThePlayer(uint32_t self, uint32_t player) {
        std::optional<ormidon::WindowFrame> playerFrame, frame;
        if (WaitFor([&] {
                playerFrame = ormidon::FrameOfWindow(player);
                frame = ormidon::FrameOfWindow(self);
                return playerFrame && frame && !playerFrame->frame.intersects(frame->frame);
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the player's frame " << Text(playerFrame) << " and the window's " << Text(frame)
               << " still intersect after " << kDisplayBoundMs / 1000 << " s; " << View();
    }
    // No window of the program, nor the player's, is kept above other windows.
    void ExpectNothingAbove(std::initializer_list<uint32_t> windows) {
        for (uint32_t window : windows)
            EXPECT_FALSE(display.HasState(window, "_NET_WM_STATE_ABOVE")) << std::hex << window;
    }

    // Tamburo started for a Dynamic Download of `job.file` whose link cannot be made; its
    // process id.
    pid_t StartWithoutLink() {
        pid_t pid = 0;
        EXPECT_TRUE(StartPlaybackProgram(
            {job.file.string(), "DYNAMICLOAD=1"},
            {std::string(kPlayerLinkVariable) + "=" + (folder / "no-link").string(),
             std::string(kPlayerProgramVariable) + "=" + std::to_string(::getpid())},
            &pid));
        return pid;
    }
    // Tamburo started as the Network Backup page starts it, stopped before its HELLO until the
    // program stopped waiting for it, then let go; its process id.
    pid_t StartWithLateHello() {
        const std::filesystem::path hold = job.file.string() + ORMIDON_PLAYER_EARLY_HOLD_SUFFIX;
        WriteFile(hold, "");
        std::atomic<pid_t> pid{0};
        std::atomic<bool> returned{false};
        // The wait for the HELLO runs out on the test clock once Tamburo stopped and the
        // program waits; a Tamburo that never stops gets the wait's bound all the same, so the
        // test fails instead of hanging.
        std::thread late([&] {
            WaitUntil(
                [&] {
                    if (PlayerState() == 'T') pid = BackupPlayerLink().dw_BackupPlayerProcessId;
                    return pid != 0 || returned;
                },
                kDisplayBoundMs);
            if (!returned) {
                clock.WaitForWaiters(1, kDisplayBoundMs);
                clock.Advance(kPlayerHelloWaitMs);
            }
        });
        {
            // The window thread waits for the HELLO in the call: the bound above is its own.
            DisplayGuard::Holding holding(guard);
            EXPECT_TRUE(ChooseBackupPlayer(true, job.file.string(), 0));
        }
        returned = true;
        late.join();
        std::filesystem::remove(hold);
        EXPECT_FALSE(boxes.Ids().empty());
        if (!boxes.Ids().empty()) {
            EXPECT_EQ(boxes.Ids().back(), kMsgPlayerNoWindow);
        }
        EXPECT_EQ(BackupPlayerLink().dw_BackupPlayerProcessId.load(), 0u);
        if (pid != 0) {
            EXPECT_EQ(::kill(pid, SIGCONT), 0);
        }
        return pid;
    }
    // The download's time-outs run on a clock that stands still: the reply waits for the
    // test's steps as long as the display takes.
    TestClock clock;
    ScopedClockOverride useClock{clock};
    DisplayGuard guard;
    DisplayGuard::Stepping stepping{guard, clock};
    Display display;
    ormidon::RecordingMessageBoxSink boxes;
    AppRecordScope scope;
    sim::SimulatedRecorder device;
    TempFolder folder;
    NetworkBackupJob job;
    std::atomic<uint64_t> allowed{0};
    std::unique_ptr<QWidget> sheet;
    QWidget* page = nullptr;
    uint32_t sheetWindow = 0;
};

// Waits until Tamburo's window `player` has taken every event that the display sent it before
// now (SyncWithProgramOf). False when no answer came within the bound.
inline bool SyncWithPlayer(uint32_t player) { return SyncWithProgramOf(player); }

}  // namespace ormidon::test
