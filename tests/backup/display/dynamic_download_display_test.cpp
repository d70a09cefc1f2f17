// A Dynamic Download on a real X display (tests/scripts/display_program_test.sh starts
// it, with its window manager and then without one): the playback program is Tamburo,
// built for these tests with a hold between its HELLO and its show that a file beside the
// download asks for, started by the hand-off as the Network Backup page starts it, and the
// download window belongs to a window of this program that stands for the settings sheet.
// With a window manager a click on the player brings it in front of the sheet with the
// keyboard and keeps it there through the reports, the download window just above it and
// beside it until the window closes; nothing is kept above other windows. Without one every
// report brings the download window back over the player and leaves the keyboard there.
// The window takes the keyboard when it opens, and at the end when the keyboard is with this
// program or its player; another program keeps it, and the window asks for attention.
// With a window manager one order holds whenever the player shows (held and let go at a
// point of the download): the sheet, the player above it, the download window above the
// player and beside it; closing the window over the player gives the player the keyboard.
// While another program has the keyboard nothing comes over its windows, and the order
// waits for the user.
#include <gtest/gtest.h>

#include <QDialog>

#include "../../support/ProgramOnDisplay.h"
#include "DownloadOnDisplay.h"
#include "platform/window/UserActs.h"

namespace ormidon::test {
namespace {

TEST_F(DynamicDownloadOnDisplayTest, WithAWindowManagerAClickOnThePlayerBringsItInFront) {
    ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
    ASSERT_NO_FATAL_FAILURE(ShowSheet());
    const uint32_t player = StartPlayer();
    ASSERT_NE(player, 0u);

    CDownloadProgressDlg window(page, job, false);
    window.setWindowModality(Qt::ApplicationModal);  // as the page's exec() shows it
    ASSERT_TRUE(window.OnInitDialog());
    window.show();
    const auto self = static_cast<uint32_t>(window.winId());
    display.Name(self, "the window");
    // It opens with the keyboard, kept above the player's window only, beside it (placed once
    // the window manager showed both). Once the program saw it get the keyboard, its own
    // request for it has gone out.
    ASSERT_TRUE(WaitFor([&] { return display.Active() == self && window.isActiveWindow(); }))
        << View();
    EXPECT_TRUE(WaitFor([&] { return display.TransientFor(self) == player; }))
        << "tied to " << display.Label(display.TransientFor(self)) << ", not to the player; "
        << View();
    EXPECT_TRUE(WaitFor([&] { return !display.HasState(self, "_NET_WM_STATE_MODAL"); })) << View();
    EXPECT_TRUE(ApartFromThePlayer(self, player));
    const auto playerFrame = ormidon::FrameOfWindow(player);
    ASSERT_TRUE(playerFrame) << View();
    ExpectNothingAbove({sheetWindow, self, player});

    // A click on the player, once the window manager took what the program asked of it: the
    // player comes in front of the sheet with the keyboard, the download window just above it.
    WaitForTheWindowManager();
    display.ActivateAsUser(player);
    ASSERT_TRUE(WaitFor([&] {
        const auto order = display.Stacking();
        return display.Active() == player && Display::Above(order, player, sheetWindow) &&
               Display::Above(order, self, player);
    })) << View();
    // The reports leave it so.
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        LetGo(256 * 1024, window);
        WaitForTheWindowManager();
        const auto order = display.Stacking();
        EXPECT_TRUE(Display::Above(order, player, sheetWindow));
        EXPECT_TRUE(Display::Above(order, self, player));
        EXPECT_EQ(display.Active(), player) << View();
        ExpectNothingAbove({sheetWindow, self, player});
    }
    // The screen for people to review, once the player shows a picture of the download
    // (a few times a second it reads the file; a slow one is taken as it is).
    QScreen* screen = window.screen();
    const QPoint middle = playerFrame->frame.center();
    WaitFor(
        [&] {
            return screen->grabWindow(0, middle.x(), middle.y(), 1, 1).toImage().pixelColor(0, 0) !=
                   Qt::black;
        },
        5000);
    ormidon::testing::SaveScreenshot(screen->grabWindow(0).toImage(),
                                     "dynamic-download-over-player");

    // The end takes the keyboard, and the finished window, which is to be answered, stays
    // above the player until it closes: a click on the player gives it the keyboard and
    // brings it in front of the sheet, the finished window beside it and above it.
    allowed = UINT64_MAX;
    ASSERT_TRUE(WaitFor([&] { return window.LastStatus() == kBackupFinished; })) << View();
    EXPECT_TRUE(WaitFor([&] { return display.Active() == self; })) << View();
    display.ActivateAsUser(player);
    EXPECT_TRUE(WaitFor([&] {
        const auto order = display.Stacking();
        return display.Active() == player && Display::Above(order, player, sheetWindow) &&
               Display::Above(order, self, player);
    })) << View();
    EXPECT_EQ(display.TransientFor(self), player) << View();
    ExpectNothingAbove({sheetWindow, self, player});
}

TEST_F(DynamicDownloadOnDisplayTest, WithAWindowManagerAPlayerThatGoesLeavesTheWindowOverTheSheet) {
    ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
    ASSERT_NO_FATAL_FAILURE(ShowSheet());
    const uint32_t player = StartPlayer();
    ASSERT_NE(player, 0u);
    CDownloadProgressDlg window(page, job, false);
    window.setWindowModality(Qt::ApplicationModal);
    ASSERT_TRUE(window.OnInitDialog());
    window.show();
    const auto self = static_cast<uint32_t>(window.winId());
    display.Name(self, "the window");
    ASSERT_TRUE(WaitFor([&] { return display.TransientFor(self) == player; })) << View();

    // The player is closed during the download: the next report gives the window back to
    // the sheet, so that Cancel comes up with it.
    const auto pid = static_cast<pid_t>(BackupPlayerLink().dw_BackupPlayerProcessId.load());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(WaitFor([&] { return !BackupPlayerLink().PlayerConnected(); })) << View();
    LetGo(256 * 1024, window);
    EXPECT_EQ(display.TransientFor(self), sheetWindow) << View();
    display.ActivateAsUser(sheetWindow);
    EXPECT_TRUE(WaitFor([&] { return Display::Above(display.Stacking(), self, sheetWindow); }))
        << View();
}

TEST_F(DynamicDownloadOnDisplayTest, WithAWindowManagerAnOpenPlayerComesInFrontAtStart) {
    ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
    ASSERT_NO_FATAL_FAILURE(ShowSheet());
    const uint32_t player = StartPlayer();
    ASSERT_NE(player, 0u);
    // The user went back to the sheet: the open player is behind it.
    display.ActivateAsUser(sheetWindow);
    ASSERT_TRUE(WaitFor([&] {
        return display.Active() == sheetWindow &&
               Display::Above(display.Stacking(), sheetWindow, player);
    })) << View();

    // The next Start, as the page makes it: the open player gets the new file's path, and
    // the download window opens with the keyboard, the player in front of the sheet just
    // under it.
    job.file = folder.path() / "CH01_0002.dvr";
    ASSERT_TRUE(ChooseBackupPlayer(true, job.file.string(), 0));
    ASSERT_EQ(BackupPlayerLink().h_BackupPlayerWnd.load(), player);
    const auto window = OpenDownload("CH01_0002.dvr");
    const auto self = static_cast<uint32_t>(window->winId());
    ASSERT_TRUE(WaitFor([&] {
        const auto order = display.Stacking();
        return display.Active() == self && Display::Above(order, player, sheetWindow) &&
               Display::Above(order, self, player);
    })) << View();
    WaitForTheWindowManager();
    EXPECT_NE(display.Active(), player) << View();
    EXPECT_EQ(display.TransientFor(self), player) << View();
    ExpectNothingAbove({sheetWindow, self, player});
    // Painted now: the grab reads the screen.
    window->repaint();
    ormidon::testing::SaveScreenshot(window->screen()->grabWindow(0).toImage(),
                                     "dynamic-download-open-player-in-front");
    // Exit on the finished window gives the keyboard to the player, which stands in front of
    // the sheet beneath it.
    ASSERT_NO_FATAL_FAILURE(Finish(*window));
    ASSERT_TRUE(WaitFor([&] { return display.Active() == self; })) << View();
    ASSERT_NO_FATAL_FAILURE(Exit(*window));
    EXPECT_TRUE(WaitFor([&] {
        return display.Active() == player &&
               Display::Above(display.Stacking(), player, sheetWindow);
    })) << View();
    WaitForTheWindowManager();
    EXPECT_EQ(display.Active(), player) << View();
}

TEST_F(DynamicDownloadOnDisplayTest, WithAWindowManagerTheEndTakesTheKeyboardOnlyFromThisProgram) {
    // The other program's window covers the download window: a window in full view is seen
    // already, and a window manager may mark only one that something covers.
    OtherProgram other;
    uint32_t editor = 0;
    ASSERT_NO_FATAL_FAILURE(ShowSheetBesideAnotherProgram(other, editor));

    // Who has the keyboard when the download ends, and whether the window takes it (with
    // the player active: WithAWindowManagerAClickOnThePlayerBringsItInFront).
    const struct {
        const char* name;
        uint32_t holder;
        bool taken;
    } cases[] = {{"the sheet", sheetWindow, true}, {"another program", editor, false}};
    int index = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string name = "end-" + std::to_string(++index) + ".dvr";
        job.file = folder.path() / name;
        allowed = 0;
        // Not modal here: a click on the sheet gives the sheet the keyboard.
        const auto window = std::make_unique<CDownloadProgressDlg>(page, job, false);
        ASSERT_TRUE(window->OnInitDialog());
        window->show();
        const auto self = static_cast<uint32_t>(window->winId());
        display.Name(self, "the window");
        ASSERT_TRUE(WaitFor([&] { return display.Active() == self && window->isActiveWindow(); }))
            << View();
        display.ActivateAsUser(test.holder);
        // Once the program saw the window lose the keyboard (Qt's own view follows later).
        ASSERT_TRUE(WaitFor([&] {
            return display.Active() == test.holder && QApplication::activeWindow() != window.get();
        })) << View();

        ASSERT_NO_FATAL_FAILURE(Finish(*window));
        if (test.taken) {
            EXPECT_TRUE(WaitFor([&] { return display.Active() == self; })) << View();
        } else {
            EXPECT_TRUE(WaitFor([&] {
                return display.HasState(self, "_NET_WM_STATE_DEMANDS_ATTENTION");
            })) << View();
            WaitForTheWindowManager();
            EXPECT_EQ(display.Active(), editor) << View();
            // Painted now: the grab reads the screen.
            window->repaint();
            ormidon::testing::SaveScreenshot(window->screen()->grabWindow(0).toImage(),
                                             "dynamic-download-end-asks-for-attention");
        }
    }
}

// Tamburo shows while another program has the keyboard: that program keeps it, Tamburo opens
// minimised, and nothing is asked for this program's windows, nor the player's, whether the
// download window is open or closed by then, and whether that program's window stands over
// the sheet or beneath it (focus that does not raise); Tamburo comes up and the order is made
// once the user is back in the sheet.
TEST_F(DynamicDownloadOnDisplayTest,
       WithAWindowManagerAPlayerShownUnderAnotherProgramWaitsForTheUser) {
    OtherProgram other;
    uint32_t editor = 0;
    ASSERT_NO_FATAL_FAILURE(ShowSheetBesideAnotherProgram(other, editor));

    // Whether the download window is still open when Tamburo shows, and who has the keyboard
    // once the user is back: the modal download window, or the sheet; and whether the other
    // program's window stands beneath the sheet meanwhile.
    const struct {
        const char* name;
        bool windowOpen;
        bool beneathTheSheet;
    } cases[] = {{"while the download runs", true, false},
                 {"after the window closed", false, false},
                 {"beneath the sheet while the download runs", true, true}};
    int index = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        display.ActivateAsUser(sheetWindow);
        ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
        const std::string name = "other-" + std::to_string(++index) + ".dvr";
        job.file = folder.path() / name;
        const uint32_t player = StartPlayer(true, false);
        ASSERT_NE(player, 0u);
        auto window = OpenDownload(name.c_str());
        const auto self = static_cast<uint32_t>(window->winId());
        ASSERT_TRUE(WaitFor([&] { return display.Active() == self && window->isActiveWindow(); }))
            << View();
        if (!test.windowOpen) {
            ASSERT_NO_FATAL_FAILURE(Finish(*window));
            ASSERT_TRUE(WaitFor([&] { return display.Active() == self; })) << View();
            ASSERT_NO_FATAL_FAILURE(Exit(*window));
            ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
        }

        // The user goes to the other program; Tamburo shows meanwhile, and once the download
        // window knows of it (it is tied to it) a report comes.
        display.ActivateAsUser(editor);
        ASSERT_TRUE(WaitFor([&] {
            return display.Active() == editor && QApplication::activeWindow() == nullptr;
        })) << View();
        if (test.beneathTheSheet) {
            display.LowerAsUser(editor, sheetWindow);
            ASSERT_TRUE(WaitFor([&] {
                return Display::Above(display.Stacking(), sheetWindow, editor) &&
                       display.Active() == editor;
            })) << View();
        }
        // Tamburo opens minimised meanwhile, asking for nothing.
        ASSERT_NO_FATAL_FAILURE(LetPlayerGo());
        ASSERT_TRUE(WaitFor([&] { return display.Managed(player); })) << View();
        if (test.windowOpen) {
            ASSERT_NO_FATAL_FAILURE(LetGo(256 * 1024, *window));
        }
        // Nothing is asked for the windows of the download while the other program has the
        // keyboard: it keeps it, nothing of the program comes over that program's window, and
        // the sheet stays on its side of it.
        const auto leftAlone = [&] {
            const auto order = display.Stacking();
            if (display.Active() != editor || display.Viewable(player)) return false;
            if (test.beneathTheSheet) return Display::Above(order, sheetWindow, editor);
            return Display::Above(order, editor, sheetWindow) &&
                   (!test.windowOpen || Display::Above(order, editor, self));
        };
        EXPECT_TRUE(WaitFor(leftAlone)) << View();
        // And it stays so once the program took what the display told it and the window
        // manager took what the program asked.
        ASSERT_TRUE(display.SyncWithProgram()) << View();
        WaitForTheWindowManager();
        EXPECT_TRUE(leftAlone()) << View();
        EXPECT_EQ(display.Active(), editor) << View();

        // Back in the sheet, the order of the download is made.
        display.ActivateAsUser(sheetWindow);
        ASSERT_TRUE(WaitFor([&] {
            return Display::Above(display.Stacking(), sheetWindow, editor);
        })) << View();
        const uint32_t keyboard = test.windowOpen ? self : sheetWindow;
        EXPECT_TRUE(WaitFor([&] {
            const auto order = display.Stacking();
            return display.Viewable(player) && Display::Above(order, player, sheetWindow) &&
                   (!test.windowOpen || (Display::Above(order, self, player) &&
                                         display.TransientFor(self) == player)) &&
                   display.Active() == keyboard;
        })) << View();
        ExpectNothingAbove({sheetWindow, self, player});
        if (test.windowOpen) {
            ASSERT_NO_FATAL_FAILURE(Finish(*window));
        }
        window.reset();
        EndPlayer();
    }
}

// When Tamburo, held between its HELLO and its show, is let go; or not held at all, as the
// Network Backup page starts it (the download window opens as soon as it said HELLO).
enum class Release {
    BeforeTheWindowOpens,
    WhileItRuns,
    AfterTheEnd,
    AfterTheWindowClosed,
    Never,
    NotHeld
};

class PlayerShowsAtAnyPointTest : public DynamicDownloadOnDisplayTest,
                                  public ::testing::WithParamInterface<Release> {
  protected:
    // The order while the download window is open: the sheet, the player above it, the
    // download window (modal: nothing of this program or the player over it) above the
    // player, with the keyboard, beside the player; nothing kept above other windows.
    void ExpectTheOrder(CDownloadProgressDlg& window, uint32_t player) {
        const auto self = static_cast<uint32_t>(window.winId());
        EXPECT_TRUE(WaitFor([&] {
            const auto order = display.Stacking();
            return Display::Above(order, player, sheetWindow) &&
                   Display::Above(order, self, player) && display.Active() == self;
        })) << View();
        EXPECT_TRUE(ApartFromThePlayer(self, player))
            << "placement " << static_cast<int>(window.Order()->PlacementState())
            << (window.MovedByUser() ? ", taken for moved by the user" : "");
        // And it stays so once the window manager took everything asked of it.
        WaitForTheWindowManager();
        const auto order = display.Stacking();
        EXPECT_TRUE(Display::Above(order, player, sheetWindow)) << View();
        EXPECT_TRUE(Display::Above(order, self, player)) << View();
        EXPECT_EQ(display.Active(), self) << View();
        ExpectNothingAbove({sheetWindow, self, player});
    }
};

TEST_P(PlayerShowsAtAnyPointTest, WithAWindowManagerOneOrderWheneverThePlayerShows) {
    ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
    const Release release = GetParam();
    ASSERT_NO_FATAL_FAILURE(ShowSheet());
    ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
    job.file = folder.path() / "CH01_0001.dvr";
    const uint32_t player = StartPlayer(release != Release::NotHeld, false);
    ASSERT_NE(player, 0u);

    // Let go just before the download window opens: whichever shows first.
    if (release == Release::BeforeTheWindowOpens) {
        ASSERT_NO_FATAL_FAILURE(LetPlayerGo());
    }
    const auto window = OpenDownload("CH01_0001.dvr");
    const auto self = static_cast<uint32_t>(window->winId());
    ASSERT_TRUE(WaitFor([&] { return display.Active() == self && window->isActiveWindow(); }))
        << View();
    if (release == Release::WhileItRuns) {
        ASSERT_NO_FATAL_FAILURE(LetPlayerGo());
        // Learnt of when it shows, not at a report.
        ASSERT_TRUE(WaitFor([&] { return PlayerShown(player); })) << View();
        EXPECT_EQ(window->LastStatus(), -1);
    }
    if (release == Release::BeforeTheWindowOpens || release == Release::WhileItRuns ||
        release == Release::NotHeld) {
        ASSERT_TRUE(WaitFor([&] { return PlayerShown(player); })) << View();
        ExpectTheOrder(*window, player);
        EXPECT_EQ(display.TransientFor(self), player) << View();
        ASSERT_NO_FATAL_FAILURE(LetGo(256 * 1024, *window));
        ExpectTheOrder(*window, player);
    }

    ASSERT_NO_FATAL_FAILURE(Finish(*window));
    ASSERT_TRUE(WaitFor([&] { return display.Active() == self; })) << View();
    if (release == Release::AfterTheEnd) {
        ASSERT_NO_FATAL_FAILURE(LetPlayerGo());
        ASSERT_TRUE(WaitFor([&] { return PlayerShown(player); })) << View();
    }
    if (release != Release::AfterTheWindowClosed && release != Release::Never) {
        ExpectTheOrder(*window, player);
        // Closed over the player: the player has the keyboard, in front of the sheet.
        ASSERT_NO_FATAL_FAILURE(Exit(*window));
        EXPECT_TRUE(WaitFor([&] {
            return display.Active() == player &&
                   Display::Above(display.Stacking(), player, sheetWindow);
        })) << View();
        WaitForTheWindowManager();
        EXPECT_EQ(display.Active(), player) << View();
        ExpectNothingAbove({sheetWindow, player});
        return;
    }

    // Closed over the sheet: the sheet has the keyboard back.
    ASSERT_NO_FATAL_FAILURE(Exit(*window));
    ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
    if (release == Release::Never) {
        WaitForTheWindowManager();
        EXPECT_EQ(display.Active(), sheetWindow) << View();
        return;
    }
    // A player that shows only now does not take the keyboard from the sheet; it comes up
    // over the sheet. Metacity, which shows a window that does not take the keyboard under the
    // one that has it, marks it as asking for attention as well (the sheet covered it); the
    // mark goes once it stands over the sheet with the user in the sheet.
    ASSERT_NO_FATAL_FAILURE(LetPlayerGo());
    ASSERT_TRUE(WaitFor([&] { return PlayerShown(player); })) << View();
    EXPECT_TRUE(WaitFor([&] { return Display::Above(display.Stacking(), player, sheetWindow); }))
        << View();
    ASSERT_TRUE(display.SyncWithProgram()) << View();
    WaitForTheWindowManager();
    EXPECT_TRUE(Display::Above(display.Stacking(), player, sheetWindow)) << View();
    EXPECT_EQ(display.Active(), sheetWindow) << View();
    EXPECT_TRUE(WaitFor([&] {
        return !display.HasState(player, "_NET_WM_STATE_DEMANDS_ATTENTION");
    })) << View();
    ExpectNothingAbove({sheetWindow, player});
}

std::string ReleaseName(const ::testing::TestParamInfo<Release>& point) {
    static const char* const names[] = {"BeforeTheWindowOpens", "WhileItRuns", "AfterTheEnd",
                                        "AfterTheWindowClosed", "Never",       "NotHeld"};
    return names[static_cast<int>(point.param)];
}

INSTANTIATE_TEST_SUITE_P(Release, PlayerShowsAtAnyPointTest,
                         ::testing::Values(Release::BeforeTheWindowOpens, Release::WhileItRuns,
                                           Release::AfterTheEnd, Release::AfterTheWindowClosed,
                                           Release::Never, Release::NotHeld),
                         ReleaseName);

TEST_F(DynamicDownloadOnDisplayTest, WithAWindowManagerAWindowTheUserMovedStaysWhereItIs) {
    ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
    ASSERT_NO_FATAL_FAILURE(ShowSheet());
    // Whether the window manager gives the window the keyboard, or never does (as focus
    // rules may keep it from a new window): the user's move is the user's either way.
    const struct {
        const char* name;
        bool keyboard;
    } cases[] = {{"given the keyboard", true}, {"never given the keyboard", false}};
    int index = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        display.ActivateAsUser(sheetWindow);
        ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
        const std::string name = "moved-" + std::to_string(++index) + ".dvr";
        job.file = folder.path() / name;
        const uint32_t player = StartPlayer(true);
        ASSERT_NE(player, 0u);
        allowed = 0;
        auto window = std::make_unique<CDownloadProgressDlg>(page, job, false);
        // A window that takes no keyboard stands for one the window manager keeps it from; not
        // modal then, since Qt takes a modal window for the active one all the same.
        if (test.keyboard) window->setWindowModality(Qt::ApplicationModal);
        window->setWindowFlag(Qt::WindowDoesNotAcceptFocus, !test.keyboard);
        ASSERT_TRUE(window->OnInitDialog());
        window->show();
        const auto self = static_cast<uint32_t>(window->winId());
        display.Name(self, "the window");
        if (test.keyboard) {
            ASSERT_TRUE(WaitFor([&] {
                return display.Active() == self && window->isActiveWindow();
            })) << View();
        } else {
            ASSERT_TRUE(WaitFor([&] { return ormidon::IsShownWindowOf(self, ::getpid()); }))
                << View();
            ASSERT_TRUE(display.SyncWithProgram()) << View();
        }

        // Placed where the window manager showed it: a move from now on is no placement.
        ASSERT_TRUE(WaitFor([&] {
            return window->Order()->PlacementState() == PlayerWindowOrder::Placement::Placed;
        })) << "placement "
            << static_cast<int>(window->Order()->PlacementState()) << "; " << View();
        // The user puts the window at the top left; the player shows once the program took it.
        const QPoint where(10, 10);
        display.MoveAsUser(self, where);
        ASSERT_TRUE(WaitFor([&] {
            const auto frame = ormidon::FrameOfWindow(self);
            return frame && frame->frame.topLeft() == where &&
                   window->frameGeometry().topLeft() == where && window->MovedByUser();
        })) << "placement "
            << static_cast<int>(window->Order()->PlacementState()) << "; " << View();
        ASSERT_NO_FATAL_FAILURE(LetPlayerGo());
        ASSERT_TRUE(WaitFor([&] { return PlayerShown(player); })) << View();
        // In the order, where the user put it.
        ASSERT_TRUE(WaitFor([&] {
            const auto order = display.Stacking();
            return display.TransientFor(self) == player &&
                   Display::Above(order, player, sheetWindow) &&
                   Display::Above(order, self, player);
        })) << View();
        ASSERT_TRUE(display.SyncWithProgram()) << View();
        WaitForTheWindowManager();
        const auto frame = ormidon::FrameOfWindow(self);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->frame.topLeft(), where);
        EXPECT_TRUE(window->MovedByUser());
        if (!test.keyboard) {
            EXPECT_NE(display.Active(), self) << View();
        }
        ASSERT_NO_FATAL_FAILURE(Finish(*window));
        window.reset();
        EndPlayer();
    }
}

// A Tamburo that the user put at the left, over the main window (reused, or shown again from
// minimised where it was): the download window goes beside it where it leaves the main
// window's live picture free, not below it over the picture's bottom.
TEST_F(DynamicDownloadOnDisplayTest,
       WithAWindowManagerTheWindowBesideAPlayerAtTheLeftLeavesTheMainWindow) {
    ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
    // The main window at the screen's left, a little narrower than Tamburo; the sheet is its own.
    const auto main = std::make_unique<QWidget>();
    main->setWindowTitle("Main window");
    main->resize(500, 560);
    main->move(0, 0);
    main->show();
    const auto mainWindow = static_cast<uint32_t>(main->winId());
    display.Name(mainWindow, "the main window");
    ASSERT_TRUE(WaitFor([&] { return display.Managed(mainWindow); })) << View();
    auto* owned = new QWidget(main.get(), Qt::Window);
    owned->setWindowTitle("Sheet");
    owned->resize(700, 640);
    owned->move(510, 0);
    page = new QWidget(owned);
    owned->show();
    sheetWindow = static_cast<uint32_t>(owned->winId());
    ASSERT_TRUE(WaitFor([&] { return display.Managed(sheetWindow); })) << View();
    display.ActivateAsUser(sheetWindow);
    ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
    const uint32_t player = StartPlayer();
    ASSERT_NE(player, 0u);
    display.MoveAsUser(player, QPoint(0, 0));
    ASSERT_TRUE(WaitFor([&] {
        const auto frame = ormidon::FrameOfWindow(player);
        return frame && frame->frame.topLeft() == QPoint(0, 0);
    })) << Text(ormidon::FrameOfWindow(player));
    WaitForTheWindowManager();

    const auto window = OpenDownload("CH01_0001.dvr");
    const auto self = static_cast<uint32_t>(window->winId());
    ASSERT_TRUE(WaitFor([&] {
        return ormidon::IsShownWindowOf(self, ::getpid()) &&
               window->Order()->PlacementState() == PlayerWindowOrder::Placement::Placed;
    })) << View();
    // Placed once the window manager showed it, and again beside the player's where the
    // window manager put it elsewhere: the place the program asks for is one it stays at.
    std::optional<ormidon::WindowFrame> frame, playerFrame, mainFrame;
    const auto beside = [&] {
        frame = ormidon::FrameOfWindow(self);
        playerFrame = ormidon::FrameOfWindow(player);
        mainFrame = ormidon::FrameOfWindow(mainWindow);
        return frame && playerFrame && mainFrame && !frame->frame.intersects(playerFrame->frame) &&
               !frame->frame.intersects(mainFrame->frame);
    };
    EXPECT_TRUE(WaitFor(beside)) << "the window " << Text(frame) << ", the player "
                                 << Text(playerFrame) << ", the main window " << Text(mainFrame)
                                 << "; " << View();
    ASSERT_TRUE(display.SyncWithProgram()) << View();
    WaitForTheWindowManager();
    EXPECT_TRUE(beside()) << "the window " << Text(frame) << ", the player " << Text(playerFrame)
                          << ", the main window " << Text(mainFrame) << "; " << View();
    ASSERT_NO_FATAL_FAILURE(Finish(*window));
}

// A click on the main window, or a switch to it (Alt+Tab), while the download window is open
// and the user is in another program's window over the sheet: the three come back over it in
// order, the sheet lowest, with the keyboard in the download window, and no window of theirs
// keeps a mark of asking for attention.
TEST_F(DynamicDownloadOnDisplayTest, WithAWindowManagerTheMainWindowBringsTheThreeBack) {
    ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
    // The main window at the left, modal for this program but not for the window manager, and
    // the sheet as its own window beside it, as the program makes them.
    const auto main = std::make_unique<QDialog>(nullptr, Qt::Window);
    main->setWindowTitle("Main window");
    main->setWindowModality(Qt::ApplicationModal);
    main->resize(400, 500);
    main->move(0, 0);
    main->show();
    const auto mainWindow = static_cast<uint32_t>(main->winId());
    ASSERT_TRUE(WaitFor([&] { return display.Managed(mainWindow); })) << View();
    ormidon::DropWindowManagerModality(main.get());
    display.Name(mainWindow, "the main window");
    ASSERT_TRUE(WaitFor([&] { return display.Managed(mainWindow); })) << View();
    auto* owned = new QDialog(main.get(), Qt::Window);
    owned->setWindowTitle("Sheet");
    owned->resize(600, 500);
    owned->move(420, 0);
    page = new QWidget(owned);
    owned->show();
    sheetWindow = static_cast<uint32_t>(owned->winId());
    display.Name(sheetWindow, "the sheet");
    ASSERT_TRUE(WaitFor([&] { return display.Managed(sheetWindow); })) << View();
    // The other program's window over the sheet, clear of the main window.
    OtherProgram other;
    ASSERT_TRUE(other.Connected());
    const uint32_t editor = other.NewWindow("Editor");
    display.Name(editor, "the other");
    ASSERT_TRUE(WaitFor([&] { return display.Active() == editor; })) << View();
    display.MoveAsUser(editor, QPoint(600, 100));
    display.ActivateAsUser(sheetWindow);
    ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
    const uint32_t player = StartPlayer();
    ASSERT_NE(player, 0u);
    display.MoveAsUser(player, QPoint(600, 250));
    const auto window = OpenDownload("CH01_0001.dvr");
    const auto self = static_cast<uint32_t>(window->winId());
    ASSERT_TRUE(WaitFor([&] {
        return display.Active() == self &&
               window->Order()->State() == PlayerWindowOrder::PlayerState::InOrder;
    })) << View();

    const auto back = [&] {
        const auto order = display.Stacking();
        const auto low = std::find(order.begin(), order.end(), player);
        return Display::Above(order, mainWindow, editor) &&
               Display::Above(order, sheetWindow, editor) &&
               Display::Above(order, player, sheetWindow) && low != order.end() &&
               low + 1 != order.end() && *(low + 1) == self && display.Active() == self;
    };
    const auto marked = [&] {
        std::string marks;
        for (const uint32_t shown : {mainWindow, sheetWindow, player, self})
            if (display.HasState(shown, "_NET_WM_STATE_DEMANDS_ATTENTION"))
                marks += " " + display.Label(shown);
        return marks;
    };
    for (const bool click : {true, false}) {
        SCOPED_TRACE(click ? "a click" : "a switch");
        display.ActivateAsUser(editor);
        ASSERT_TRUE(WaitFor([&] {
            return display.Active() == editor && QApplication::activeWindow() == nullptr;
        })) << View();
        WaitForTheWindowManager();
        if (click) {
            XTestDisplay hand;
            ASSERT_TRUE(hand.Open()) << "no XTest on the display";
            const auto onMain = UncoveredPoint(display, mainWindow);
            ASSERT_TRUE(onMain) << "nothing of the main window can be clicked: " << View();
            hand.ClickAt(*onMain);
        } else {
            display.ActivateAsUser(mainWindow);
        }
        EXPECT_TRUE(WaitFor(back)) << View();
        ASSERT_TRUE(display.SyncWithProgram()) << View();
        ASSERT_TRUE(SyncWithPlayer(player));
        WaitForTheWindowManager();
        EXPECT_TRUE(WaitFor(back)) << "settled: " << View();
        EXPECT_TRUE(WaitFor([&] { return marked().empty(); }))
            << "asking for attention:" << marked() << "; " << View();
    }
    ExpectNothingAbove({mainWindow, sheetWindow, self, player});
    ASSERT_NO_FATAL_FAILURE(Finish(*window));
}

// The download ends, or fails, while the user is in another program whose window leaves the
// download's windows in view: the download window (with Tamburo or without) asks for the
// user's attention (marked, or urgent) and is one the task bar shows, where the user finds it;
// the other program keeps the keyboard and stays in front. Back in the download window, it asks
// no more.
TEST_F(DynamicDownloadOnDisplayTest, WithAWindowManagerAnEndWhileAwayAsksForAttention) {
    OtherProgram other;
    ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
    ASSERT_NO_FATAL_FAILURE(ShowSheet());
    ASSERT_TRUE(other.Connected());
    const uint32_t editor = other.NewWindow("Editor");
    display.Name(editor, "the other");
    ASSERT_TRUE(WaitFor([&] { return display.Active() == editor; })) << View();
    const auto asking = [&](uint32_t window) { return display.AsksForAttention(window); };
    const struct {
        const char* name;
        bool fails;
        bool player;
    } cases[] = {{"the end", false, true},
                 {"a failure", true, true},
                 {"the end without Tamburo", false, false},
                 {"a failure without Tamburo", true, false}};
    int index = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        display.ActivateAsUser(sheetWindow);
        ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
        const std::string name = "away-" + std::to_string(++index) + ".dvr";
        job.file = folder.path() / name;
        if (test.fails) {
            device.Backup().SetScript(
                {.cutAfter = 300 * 1024, .beforeWrite = [this](uint64_t sent) {
                     WaitUntil([&] { return sent < allowed.load(); }, kDisplayBoundMs);
                 }});
        }
        if (test.player) {
            ASSERT_NE(StartPlayer(), 0u);
        }
        auto window = OpenDownload(name.c_str());
        const auto self = static_cast<uint32_t>(window->winId());
        ASSERT_TRUE(WaitFor([&] {
            return display.Active() == self &&
                   (!test.player ||
                    window->Order()->State() == PlayerWindowOrder::PlayerState::InOrder);
        })) << View();
        ASSERT_NO_FATAL_FAILURE(LetGo(256 * 1024, *window));

        display.ActivateAsUser(editor);
        ASSERT_TRUE(WaitFor([&] {
            return display.Active() == editor && QApplication::activeWindow() == nullptr;
        })) << View();
        allowed = UINT64_MAX;
        ASSERT_TRUE(WaitFor([&] { return window->LastStatus() >= 0; })) << View();
        EXPECT_EQ(window->LastStatus() != kBackupFinished, test.fails) << window->LastStatus();
        EXPECT_TRUE(WaitFor([&] {
            return asking(self) && !display.HasState(self, "_NET_WM_STATE_SKIP_TASKBAR");
        })) << View();
        ASSERT_TRUE(display.SyncWithProgram()) << View();
        WaitForTheWindowManager();
        EXPECT_EQ(display.Active(), editor) << View();
        EXPECT_TRUE(display.Above(editor, self)) << View();

        display.ActivateAsUser(self);
        EXPECT_TRUE(WaitFor([&] { return display.Active() == self && !asking(self); })) << View();
        ASSERT_NO_FATAL_FAILURE(Exit(*window));
        window.reset();
        if (test.player) EndPlayer();
        device.Backup().SetScript({.beforeWrite = [this](uint64_t sent) {
            WaitUntil([&] { return sent < allowed.load(); }, kDisplayBoundMs);
        }});
    }
}

TEST_F(DynamicDownloadOnDisplayTest, WithAWindowManagerTheTieEndsWhenThePlayersWindowGoes) {
    ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
    ASSERT_NO_FATAL_FAILURE(ShowSheet());
    const uint32_t player = StartPlayer();
    ASSERT_NE(player, 0u);
    const auto window = OpenDownload("CH01_0001.dvr");
    const auto self = static_cast<uint32_t>(window->winId());
    ASSERT_TRUE(WaitFor([&] { return display.TransientFor(self) == player; })) << View();

    // The player's window goes while the player keeps its link: X may give its id to
    // another program's window, so the next report gives the window back to the sheet.
    OtherProgram other;
    ASSERT_TRUE(other.Connected());
    other.Destroy(player);
    ASSERT_TRUE(WaitFor([&] { return !display.Managed(player); })) << View();
    ASSERT_NO_FATAL_FAILURE(LetGo(256 * 1024, *window));
    EXPECT_TRUE(BackupPlayerLink().PlayerConnected());
    EXPECT_EQ(display.TransientFor(self), sheetWindow) << View();
    Finish(*window);
}

TEST_F(DynamicDownloadOnDisplayTest, WithAWindowManagerTheReportsLeaveTheTieAsItIs) {
    ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
    ASSERT_NO_FATAL_FAILURE(ShowSheet());
    const uint32_t player = StartPlayer();
    ASSERT_NE(player, 0u);
    const auto window = OpenDownload("CH01_0001.dvr");
    const auto self = static_cast<uint32_t>(window->winId());
    ASSERT_TRUE(WaitFor([&] {
        return display.TransientFor(self) == player &&
               !display.HasState(self, "_NET_WM_STATE_MODAL");
    })) << View();
    ASSERT_TRUE(display.SyncWithProgram()) << View();

    // The window is tied at its show: the reports that show it again neither tie it anew nor
    // ask again that it be not modal.
    OtherProgram other;
    ASSERT_TRUE(other.Connected());
    other.WatchRoot();
    for (int step = 0; step < 3; ++step) ASSERT_NO_FATAL_FAILURE(LetGo(256 * 1024, *window));
    ASSERT_NO_FATAL_FAILURE(Finish(*window));
    ASSERT_TRUE(display.SyncWithProgram()) << View();
    WaitForTheWindowManager();
    EXPECT_FALSE(
        other.SawRequest(self, display.Atom("_NET_WM_STATE"), display.Atom("_NET_WM_STATE_MODAL")))
        << View();
    EXPECT_EQ(display.TransientFor(self), player) << View();
}

TEST_F(DynamicDownloadOnDisplayTest, WithAWindowManagerOnlyThePlayersOwnWindowIsTied) {
    ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
    ASSERT_NO_FATAL_FAILURE(ShowSheet());
    const uint32_t player = StartPlayer();
    ASSERT_NE(player, 0u);
    OtherProgram other;
    ASSERT_TRUE(other.Connected());
    const uint32_t foreign = other.NewWindow("Another program");
    display.Name(foreign, "the foreign window");
    ASSERT_TRUE(WaitFor([&] { return display.Managed(foreign); })) << View();
    const uint32_t gone = other.NewWindow("Gone");
    ASSERT_TRUE(WaitFor([&] { return display.Managed(gone); })) << View();
    other.Destroy(gone);
    // The window manager hands the keyboard on as the window goes, maybe a moment after it
    // unlisted it: the user's switches to the sheet come after that.
    ASSERT_TRUE(WaitFor([&] {
        const uint32_t active = display.Active();
        return !display.Managed(gone) && active != 0 && active != gone;
    })) << View();
    WaitForTheWindowManager();

    // The id the player said HELLO with, and whether the window is kept above it; else it
    // stays the sheet's, as Qt made it.
    const struct {
        const char* name;
        uint64_t id;
        bool tied;
    } cases[] = {
        {"the player's window", player, true},
        {"the program's own sheet", sheetWindow, false},
        {"another program's window", foreign, false},
        {"the root", display.Root(), false},
        {"a destroyed window", gone, false},
        {"no window", 0, false},
        {"an id above 32 bits", (uint64_t{1} << 32) | player, false},
    };
    int index = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Started from the sheet, as the user's Start is.
        display.ActivateAsUser(sheetWindow);
        ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
        BackupPlayerLink().h_BackupPlayerWnd = test.id;
        const std::string name = "tie-" + std::to_string(++index) + ".dvr";
        const auto window = OpenDownload(name.c_str());
        const auto self = static_cast<uint32_t>(window->winId());
        // At the show and at each report.
        ASSERT_NO_FATAL_FAILURE(LetGo(256 * 1024, *window));
        WaitForTheWindowManager();
        EXPECT_EQ(display.TransientFor(self), test.tied ? player : sheetWindow) << View();
        BackupPlayerLink().h_BackupPlayerWnd = player;
        ASSERT_NO_FATAL_FAILURE(Finish(*window));
    }
}

TEST_F(DynamicDownloadOnDisplayTest, WithoutAWindowManagerAMappedWindowsStateIsOnlyAskedFor) {
    ASSERT_FALSE(ormidon::WindowManagerRuns()) << "the display has a window manager";
    OtherProgram other;
    ASSERT_TRUE(other.Connected());
    const uint32_t owner = other.NewWindow("Owner");
    other.WatchRoot();
    QWidget window;
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    const auto self = static_cast<uint32_t>(window.winId());
    display.Name(self, "the window");
    ASSERT_TRUE(WaitFor([&] {
        return display.Viewable(self) && display.HasState(self, "_NET_WM_STATE_MODAL");
    })) << View();
    const uint32_t before = display.TransientFor(self);

    // The state of a mapped window is the window manager's: the tie only asks for it.
    ormidon::WindowTie tie;
    ASSERT_TRUE(tie.Tie(&window, owner));
    EXPECT_EQ(display.TransientFor(self), owner) << View();
    EXPECT_TRUE(WaitFor([&] {
        return other.SawRequest(self, display.Atom("_NET_WM_STATE"),
                                display.Atom("_NET_WM_STATE_MODAL"));
    })) << View();
    EXPECT_TRUE(display.HasState(self, "_NET_WM_STATE_MODAL")) << View();
    tie.Release();
    EXPECT_EQ(display.TransientFor(self), before) << View();
}

TEST_F(DynamicDownloadOnDisplayTest, WithoutAWindowManagerTheKeyboardIsWhereTheFocusIs) {
    ASSERT_FALSE(ormidon::WindowManagerRuns()) << "the display has a window manager";
    OtherProgram other;
    ASSERT_TRUE(other.Connected());
    const uint32_t editor = other.NewWindow("Editor");
    QWidget window;
    auto* field = new QWidget(&window);
    field->setAttribute(Qt::WA_NativeWindow);  // a window of its own inside the top-level
    window.show();
    const auto self = static_cast<uint32_t>(window.winId());
    display.Name(self, "the window");
    const auto inner = static_cast<uint32_t>(field->winId());
    ASSERT_TRUE(WaitFor([&] { return display.Viewable(editor) && display.Viewable(inner); }))
        << View();

    // Where the focus is, and the top-level window and the process it is taken for.
    const struct {
        const char* name;
        uint32_t focus;
        uint64_t window;
        int64_t pid;
    } cases[] = {
        {"another program's window", editor, editor, 0},
        {"a window inside this program's", inner, self, ::getpid()},
        {"nowhere", XCB_NONE, 0, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        display.Focus(test.focus);
        const std::optional<ormidon::KeyboardHolder> holder = ormidon::KeyboardHolderNow();
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->window, test.window);
        EXPECT_EQ(holder->pid, test.pid);
    }
}

TEST_F(DynamicDownloadOnDisplayTest, WithoutAWindowManagerTheReportsBringTheWindowBack) {
    ASSERT_FALSE(ormidon::WindowManagerRuns()) << "the display has a window manager";
    const uint32_t player = StartPlayer();
    ASSERT_NE(player, 0u);
    ASSERT_TRUE(WaitFor([&] { return display.Viewable(player); })) << View();

    CDownloadProgressDlg window(nullptr, job, false);
    window.setWindowModality(Qt::ApplicationModal);
    ASSERT_TRUE(window.OnInitDialog());
    window.show();
    const auto self = static_cast<uint32_t>(window.winId());
    display.Name(self, "the window");
    // It opens above the player with the keyboard.
    ASSERT_TRUE(WaitFor([&] {
        return display.Focus() == self && window.isActiveWindow() &&
               Display::Above(display.TopLevels(), self, player);
    })) << View();

    // A window of the player comes over it with the keyboard; the next report brings the
    // window back over the player and leaves the keyboard there.
    display.RaiseAndFocus(player);
    ASSERT_TRUE(WaitFor([&] {
        return display.Focus() == player && Display::Above(display.TopLevels(), player, self);
    })) << View();
    LetGo(256 * 1024, window);
    EXPECT_TRUE(WaitFor([&] { return Display::Above(display.TopLevels(), self, player); }))
        << View();
    EXPECT_EQ(display.Focus(), player) << View();

    // The end takes the keyboard.
    allowed = UINT64_MAX;
    ASSERT_TRUE(WaitFor([&] { return window.LastStatus() == kBackupFinished; })) << View();
    EXPECT_TRUE(WaitFor([&] { return display.Focus() == self; })) << View();
}

// What the user does while a download window is open over a fresh Tamburo, with another
// program's window as large as the screen beside them; after each, the order of the download
// is made again: the sheet, Tamburo right above it, the download window right above Tamburo
// with the keyboard, the other program's window beneath Tamburo, nothing kept above other
// windows; Exit of the finished window gives the keyboard to Tamburo.
enum class UserStep {
    ClickTheSheet,               // a click on the sheet while the download runs
    ClickTheSheetAtTheEnd,       // the same with the finished window open
    AwayBackThroughTheSheet,     // to the other program and back through the sheet
    AwayBackThroughTheWindow,    // ... through the download window
    AwayBackThroughThePlayer,    // ... through Tamburo
    PlayerShownBeforeWhileAway,  // Tamburo shows, the user goes away, the window opens
    PlayerMinimised,             // Tamburo minimised during the download, the end, restored
    AwayAfterTheEnd,             // to the other program once the download ended, and back
};

class UserStepTest : public DynamicDownloadOnDisplayTest,
                     public ::testing::WithParamInterface<std::tuple<UserStep, bool>> {
  protected:
    // The order of the download, with the keyboard in the download window. Tamburo right above
    // the sheet, unless the user came back through the download window or Tamburo, which
    // brings the two up where the user is, over the other program's window, and leaves the
    // sheet where it is.
    bool InOrder(uint32_t player, uint32_t self, uint32_t editor,
                 bool rightAboveTheSheet = true) const {
        const auto order = display.Stacking();
        return (rightAboveTheSheet ? RightAbove(order, player, sheetWindow)
                                   : Display::Above(order, player, sheetWindow)) &&
               RightAbove(order, self, player) && Display::Above(order, player, editor) &&
               display.Active() == self && display.TransientFor(self) == player;
    }
    // The other program's window over the download's windows and the sheet, with the
    // keyboard. A download window that opened while the user was there is minimised until the
    // user is back.
    bool Away(uint32_t player, uint32_t self, uint32_t editor) const {
        const auto order = display.Stacking();
        return Display::Above(order, editor, player) &&
               (Display::Above(order, editor, self) || !display.Viewable(self)) &&
               Display::Above(order, editor, sheetWindow) && display.Active() == editor;
    }
    static bool RightAbove(const std::vector<uint32_t>& order, uint32_t upper, uint32_t lower) {
        const auto low = std::find(order.begin(), order.end(), lower);
        return low != order.end() && low + 1 != order.end() && *(low + 1) == upper;
    }
    // Waits for `holds`, and sees it still holds once the program took what the display told
    // it and the window manager took what the program asked.
    void ExpectSettled(const std::function<bool()>& holds, const std::string& what,
                       const std::function<std::string()>& describe) {
        EXPECT_TRUE(WaitFor(holds)) << what << ": " << describe();
        ASSERT_TRUE(display.SyncWithProgram()) << View();
        WaitForTheWindowManager();
        // A focus that the window manager hands on once the server confirms it may still be
        // on its way.
        EXPECT_TRUE(WaitFor(holds)) << what << " (settled): " << describe();
    }
    // An Escape and a Return typed as the user types them, into the window `editor` of the
    // other program that has the keyboard; returns once this program took what the display
    // told it meanwhile.
    void TypeIntoTheOtherProgram(uint32_t editor) {
        ormidon::test::XTestDisplay keys;
        ASSERT_TRUE(keys.Open()) << "no XTest on the display";
        ASSERT_EQ(display.Active(), editor) << View();
        constexpr uint32_t kEscape = 0xff1b;
        constexpr uint32_t kReturn = 0xff0d;
        ASSERT_TRUE(keys.Key(kEscape));
        ASSERT_TRUE(keys.Key(kReturn));
        // A reply on that connection: the server took the keys before it.
        (void)keys.Active();
        ASSERT_TRUE(display.SyncWithProgram()) << View();
    }
    // Since `other` watched the root, no request came to raise, lower or stack one of
    // `windows` (_NET_RESTACK_WINDOW) or to give it the keyboard (_NET_ACTIVE_WINDOW), once
    // the program and the player sent what they had.
    void ExpectNothingAskedFor(OtherProgram& other, std::initializer_list<uint32_t> windows,
                               uint32_t player) {
        ASSERT_TRUE(display.SyncWithProgram()) << View();
        ASSERT_TRUE(SyncWithPlayer(player));
        other.Sync();
        for (const char* type : {"_NET_ACTIVE_WINDOW", "_NET_RESTACK_WINDOW"})
            for (const uint32_t window : windows)
                EXPECT_TRUE(other.Requests(window, display.Atom(type)).empty())
                    << type << " asked for " << display.Label(window) << "; " << View();
    }
    void GoAway(uint32_t editor) {
        display.ActivateAsUser(editor);
        ASSERT_TRUE(WaitFor([&] {
            return display.Active() == editor && QApplication::activeWindow() == nullptr;
        })) << View()
            << "; Qt's active window "
            << (QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->winId()
                                                        : 0);
    }
};

TEST_P(UserStepTest, WithAWindowManagerTheOrderAnswersTheUser) {
    // `reused`: Tamburo followed an earlier download first, which the user left with Exit.
    const auto [step, reused] = GetParam();
    OtherProgram other;
    uint32_t editor = 0;
    ASSERT_NO_FATAL_FAILURE(ShowSheetBesideAnotherProgram(other, editor));
    job.file = folder.path() / (reused ? "CH01_0000.dvr" : "CH01_0001.dvr");
    const uint32_t player = StartPlayer();
    ASSERT_NE(player, 0u);
    if (reused) {
        auto earlier = OpenDownload("CH01_0000.dvr");
        const auto first = static_cast<uint32_t>(earlier->winId());
        ASSERT_TRUE(WaitFor([&] { return display.Active() == first; })) << View();
        ASSERT_NO_FATAL_FAILURE(Finish(*earlier));
        ASSERT_TRUE(WaitFor([&] { return display.Active() == first; })) << View();
        ASSERT_NO_FATAL_FAILURE(Exit(*earlier));
        ASSERT_TRUE(WaitFor([&] { return display.Active() == player; })) << View();
        earlier.reset();
        display.ActivateAsUser(sheetWindow);
        ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
        job.file = folder.path() / "CH01_0001.dvr";
        ASSERT_EQ(StartPlayer(), player);
    }
    display.ActivateAsUser(sheetWindow);
    ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
    if (step == UserStep::PlayerShownBeforeWhileAway) {
        ASSERT_NO_FATAL_FAILURE(GoAway(editor));
        other.WatchRoot();
    }
    const auto window = OpenDownload("CH01_0001.dvr");
    const auto self = static_cast<uint32_t>(window->winId());
    const auto describe = [&] { return View(); };
    const auto inOrder = [&] { return InOrder(player, self, editor); };
    const auto away = [&] { return Away(player, self, editor); };

    if (step == UserStep::PlayerShownBeforeWhileAway) {
        // Neither comes over the other program's window; the order is made once the user is
        // back.
        ASSERT_TRUE(WaitFor([&] { return display.Managed(self); })) << View();
        ASSERT_NO_FATAL_FAILURE(ExpectSettled(away, "away", describe));
        // Keys typed there stay there: an Escape or a Return meant for that program neither
        // cancels the download nor reaches the download window.
        ASSERT_NO_FATAL_FAILURE(TypeIntoTheOtherProgram(editor));
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->Cancelled()) << describe();
        EXPECT_EQ(display.Active(), editor) << describe();
        ASSERT_NO_FATAL_FAILURE(ExpectNothingAskedFor(other, {sheetWindow, self, player}, player));
        // A window manager may give the keyboard to the download window, which keeps the sheet
        // waiting, as the user switches to the sheet: the two come up where the user is.
        display.ActivateAsUser(sheetWindow);
        ASSERT_NO_FATAL_FAILURE(
            ExpectSettled([&] { return InOrder(player, self, editor, false); }, "back", describe));
        // Beside Tamburo, wherever the window manager put it while it waited.
        EXPECT_TRUE(WaitFor([&] { return BesideThePlayer(self, player); }))
            << Text(ormidon::FrameOfWindow(self)) << " beside "
            << Text(ormidon::FrameOfWindow(player));
    } else {
        ASSERT_NO_FATAL_FAILURE(ExpectSettled(inOrder, "opened", describe));
    }
    ASSERT_NO_FATAL_FAILURE(LetGo(256 * 1024, *window));

    switch (step) {
        case UserStep::ClickTheSheet:
            display.ActivateAsUser(sheetWindow);
            ASSERT_NO_FATAL_FAILURE(ExpectSettled(inOrder, "the sheet clicked", describe));
            break;
        case UserStep::ClickTheSheetAtTheEnd:
            ASSERT_NO_FATAL_FAILURE(Finish(*window));
            display.ActivateAsUser(sheetWindow);
            ASSERT_NO_FATAL_FAILURE(ExpectSettled(inOrder, "the sheet clicked", describe));
            break;
        case UserStep::AwayBackThroughTheSheet:
        case UserStep::AwayBackThroughTheWindow:
        case UserStep::AwayBackThroughThePlayer: {
            ASSERT_NO_FATAL_FAILURE(GoAway(editor));
            other.WatchRoot();
            ASSERT_NO_FATAL_FAILURE(ExpectSettled(away, "away", describe));
            // The download ends while the user is elsewhere: the window asks for attention,
            // and nothing more.
            ASSERT_NO_FATAL_FAILURE(Finish(*window));
            EXPECT_TRUE(WaitFor([&] {
                return display.HasState(self, "_NET_WM_STATE_DEMANDS_ATTENTION");
            })) << describe();
            ASSERT_NO_FATAL_FAILURE(
                ExpectNothingAskedFor(other, {sheetWindow, self, player}, player));
            const uint32_t back = step == UserStep::AwayBackThroughTheSheet    ? sheetWindow
                                  : step == UserStep::AwayBackThroughTheWindow ? self
                                                                               : player;
            display.ActivateAsUser(back);
            // Back through the player, the player keeps the keyboard.
            const auto backInOrder = [&] {
                if (back != player) return InOrder(player, self, editor, back == sheetWindow);
                const auto order = display.Stacking();
                return Display::Above(order, player, sheetWindow) &&
                       RightAbove(order, self, player) && Display::Above(order, player, editor) &&
                       display.Active() == player;
            };
            ASSERT_NO_FATAL_FAILURE(ExpectSettled(backInOrder, "back", describe));
            if (back == player) {
                display.ActivateAsUser(self);
                ASSERT_TRUE(WaitFor([&] { return display.Active() == self; })) << View();
            }
            break;
        }
        case UserStep::PlayerShownBeforeWhileAway:
            break;
        case UserStep::AwayAfterTheEnd: {
            ASSERT_NO_FATAL_FAILURE(Finish(*window));
            ASSERT_TRUE(WaitFor([&] { return display.Active() == self; })) << describe();
            ASSERT_NO_FATAL_FAILURE(GoAway(editor));
            other.WatchRoot();
            ASSERT_NO_FATAL_FAILURE(ExpectSettled(away, "away", describe));
            // Keys typed there stay there: a Return meant for that program does not press Exit.
            ASSERT_NO_FATAL_FAILURE(TypeIntoTheOtherProgram(editor));
            EXPECT_TRUE(window->isVisible()) << describe();
            EXPECT_EQ(display.Active(), editor) << describe();
            ASSERT_NO_FATAL_FAILURE(
                ExpectNothingAskedFor(other, {sheetWindow, self, player}, player));
            display.ActivateAsUser(sheetWindow);
            ASSERT_NO_FATAL_FAILURE(ExpectSettled(inOrder, "back", describe));
            break;
        }
        case UserStep::PlayerMinimised: {
            display.MinimiseAsUser(player);
            // The download window stays over the sheet, tied to it, with the keyboard.
            const auto overTheSheet = [&] {
                const auto order = display.Stacking();
                return display.HasState(player, "_NET_WM_STATE_HIDDEN") &&
                       !display.HasState(self, "_NET_WM_STATE_HIDDEN") && display.Viewable(self) &&
                       display.TransientFor(self) == sheetWindow &&
                       Display::Above(order, self, sheetWindow) && display.Active() == self;
            };
            ASSERT_NO_FATAL_FAILURE(ExpectSettled(overTheSheet, "minimised", describe));
            // The end while the user is elsewhere asks for attention.
            ASSERT_NO_FATAL_FAILURE(GoAway(editor));
            ASSERT_NO_FATAL_FAILURE(Finish(*window));
            EXPECT_TRUE(WaitFor([&] {
                return display.HasState(self, "_NET_WM_STATE_DEMANDS_ATTENTION");
            })) << describe();
            // Back in the sheet, then Tamburo shown again: the order is made again.
            display.ActivateAsUser(sheetWindow);
            ASSERT_NO_FATAL_FAILURE(ExpectSettled(overTheSheet, "back", describe));
            display.ActivateAsUser(player);
            ASSERT_TRUE(WaitFor([&] { return !display.HasState(player, "_NET_WM_STATE_HIDDEN"); }))
                << View();
            display.ActivateAsUser(self);
            ASSERT_NO_FATAL_FAILURE(ExpectSettled(inOrder, "shown again", describe));
            break;
        }
    }
    ExpectNothingAbove({sheetWindow, self, player});
    if (window->LastStatus() != kBackupFinished) {
        ASSERT_NO_FATAL_FAILURE(Finish(*window));
    }
    ASSERT_TRUE(WaitFor([&] { return display.Active() == self; })) << describe();
    // Exit over Tamburo: the keyboard goes to it, in front of the sheet.
    ASSERT_NO_FATAL_FAILURE(Exit(*window));
    EXPECT_TRUE(WaitFor([&] {
        return display.Active() == player &&
               Display::Above(display.Stacking(), player, sheetWindow);
    })) << describe();
    WaitForTheWindowManager();
    EXPECT_EQ(display.Active(), player) << View();
    // Tamburo closed with the user in it (Esc): the keyboard back in the sheet, wherever the
    // user was before.
    ormidon::test::XTestDisplay keys;
    ASSERT_TRUE(keys.Open()) << "no XTest on the display";
    ASSERT_TRUE(keys.Key(0xff1b));
    ASSERT_NO_FATAL_FAILURE(
        ExpectSettled([&] { return display.Active() == sheetWindow; }, "Tamburo closed", describe));
}

std::string UserStepName(const ::testing::TestParamInfo<std::tuple<UserStep, bool>>& point) {
    static const char* const names[] = {"ClickTheSheet",
                                        "ClickTheSheetAtTheEnd",
                                        "AwayBackThroughTheSheet",
                                        "AwayBackThroughTheWindow",
                                        "AwayBackThroughThePlayer",
                                        "PlayerShownBeforeWhileAway",
                                        "PlayerMinimised",
                                        "AwayAfterTheEnd"};
    const auto [step, reused] = point.param;
    return std::string(names[static_cast<int>(step)]) + (reused ? "WithTamburoReused" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Step, UserStepTest,
    ::testing::Combine(::testing::Values(UserStep::ClickTheSheet, UserStep::ClickTheSheetAtTheEnd,
                                         UserStep::AwayBackThroughTheSheet,
                                         UserStep::AwayBackThroughTheWindow,
                                         UserStep::AwayBackThroughThePlayer,
                                         UserStep::PlayerShownBeforeWhileAway,
                                         UserStep::PlayerMinimised, UserStep::AwayAfterTheEnd),
                       ::testing::Bool()),
    UserStepName);

// A download window that opens while the user is in another program, with a Tamburo that goes
// meanwhile and without a Tamburo: it opens minimised, nothing of the program comes over that
// program's window and keys typed there stay there. It comes back with the user even when
// Tamburo went and the download ended meanwhile: the modal window never stays minimised with
// the sheet and the main window waiting for it.
TEST_F(DynamicDownloadOnDisplayTest, WithAWindowManagerAWindowOpenedAwayComesBackWithTheUser) {
    OtherProgram other;
    uint32_t editor = 0;
    ASSERT_NO_FATAL_FAILURE(ShowSheetBesideAnotherProgram(other, editor));
    const struct {
        const char* name;
        bool player;
    } cases[] = {{"away.dvr", true}, {"plain.dvr", false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        display.ActivateAsUser(sheetWindow);
        ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
        job.file = folder.path() / test.name;
        if (test.player) {
            ASSERT_NE(StartPlayer(), 0u);
        }
        display.ActivateAsUser(editor);
        ASSERT_TRUE(WaitFor([&] {
            return display.Active() == editor && QApplication::activeWindow() == nullptr;
        })) << View();
        auto window = OpenDownload(test.name);
        const auto self = static_cast<uint32_t>(window->winId());
        const auto describe = [&] { return View(); };
        const auto away = [&] {
            return display.Managed(self) && !display.Viewable(self) && display.Active() == editor &&
                   Display::Above(display.Stacking(), editor, sheetWindow);
        };
        ASSERT_TRUE(WaitFor(away)) << describe();
        ASSERT_TRUE(display.SyncWithProgram()) << View();
        WaitForTheWindowManager();
        EXPECT_TRUE(away()) << describe();
        ormidon::test::XTestDisplay keys;
        ASSERT_TRUE(keys.Open()) << "no XTest on the display";
        ASSERT_TRUE(keys.Key(0xff1b));
        (void)keys.Active();
        ASSERT_TRUE(display.SyncWithProgram()) << View();
        EXPECT_FALSE(window->Cancelled()) << describe();

        // Tamburo goes, and the download ends, while the user is still away.
        if (test.player) EndPlayer();
        ASSERT_NO_FATAL_FAILURE(Finish(*window));
        ASSERT_TRUE(display.SyncWithProgram()) << View();
        WaitForTheWindowManager();
        EXPECT_EQ(display.Active(), editor) << describe();

        // Back in the sheet: the window is on the screen over it, with the keyboard.
        display.ActivateAsUser(sheetWindow);
        EXPECT_TRUE(WaitFor([&] {
            return display.Viewable(self) && display.Active() == self &&
                   Display::Above(display.Stacking(), self, sheetWindow);
        })) << describe();
        ASSERT_NO_FATAL_FAILURE(Exit(*window));
    }
}

// A Tamburo that no downloading program puts in order, and a Tamburo that the user minimised
// before the next download. ------------------------------------------------------------------

class PlayerOnItsOwnTest : public DynamicDownloadOnDisplayTest {
  protected:
    // The user minimises Tamburo's window, and Tamburo knows.
    void Minimise(uint32_t player) {
        display.MinimiseAsUser(player);
        ASSERT_TRUE(WaitFor([&] { return display.Iconic(player) && !PlayerShown(player); }))
            << View();
        ASSERT_TRUE(SyncWithPlayer(player));
    }
    // Once Tamburo took the path of `file`: its title names it.
    bool Addressed(uint32_t player, const std::filesystem::path& file) {
        return WaitFor([&] {
            return display.Text(player, "_NET_WM_NAME").find(file.filename().string()) !=
                   std::string::npos;
        });
    }
};

// A Tamburo whose link cannot be made, or whose HELLO came after the program stopped waiting
// for it (the program drops its link before any download), comes up over the sheet with the
// keyboard, as a Tamburo started on its own does, instead of waiting for a downloading program
// to put it in order: the window manager gives it the keyboard by the user's time it opens
// with, and Tamburo asks for none.
TEST_F(PlayerOnItsOwnTest, WithAWindowManagerAPlayerNoProgramOrdersTakesTheKeyboard) {
    ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
    ASSERT_NO_FATAL_FAILURE(ShowSheet());
    OtherProgram other;
    ASSERT_TRUE(other.Connected());
    other.WatchRoot();
    const struct {
        const char* name;
        bool lateHello;
    } cases[] = {{"no link", false}, {"HELLO too late", true}};
    int index = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        display.ActivateAsUser(sheetWindow);
        ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
        job.file = folder.path() / ("alone-" + std::to_string(++index) + ".dvr");
        other.ForgetRequests();
        const pid_t pid = test.lateHello ? StartWithLateHello() : StartWithoutLink();
        ASSERT_GT(pid, 0);
        uint32_t player = 0;
        EXPECT_TRUE(WaitFor([&] {
            player = display.Active();
            return player != sheetWindow && ormidon::IsShownWindowOf(player, pid) &&
                   display.Above(player, sheetWindow);
        })) << View();
        WaitForTheWindowManager();
        EXPECT_EQ(display.Active(), player) << View();
        EXPECT_TRUE(display.Above(player, sheetWindow)) << View();
        ExpectNothingAbove({sheetWindow, player});
        ASSERT_TRUE(SyncWithPlayer(player));
        other.Sync();
        for (const auto& request : other.Requests(player, display.Atom("_NET_ACTIVE_WINDOW")))
            EXPECT_NE(request.data.data32[0], 1u)
                << "Tamburo asked for the keyboard at " << request.data.data32[1] << "; " << View();
        EndProgram(pid, std::filesystem::path(ORMIDON_PLAYER_FOLDER) / "Tamburo");
    }
}

// The same Tamburo while the user is in another program by then: it opens minimised, that
// program's window keeps the keyboard and nothing comes over it; once the user is back in the
// sheet, Tamburo comes up and takes the keyboard, as a Tamburo started on its own does.
TEST_F(PlayerOnItsOwnTest, WithAWindowManagerAPlayerNoProgramOrdersLeavesAnotherProgramsKeyboard) {
    OtherProgram other;
    uint32_t editor = 0;
    ASSERT_NO_FATAL_FAILURE(ShowSheetBesideAnotherProgram(other, editor));
    const struct {
        const char* name;
        bool lateHello;
    } cases[] = {{"no link", false}, {"HELLO too late", true}};
    int index = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        display.ActivateAsUser(sheetWindow);
        ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
        job.file = folder.path() / ("away-" + std::to_string(++index) + ".dvr");
        // The user goes to the other program before Tamburo shows.
        display.ActivateAsUser(editor);
        ASSERT_TRUE(WaitFor([&] { return display.Active() == editor; })) << View();
        const pid_t pid = test.lateHello ? StartWithLateHello() : StartWithoutLink();
        ASSERT_GT(pid, 0);
        uint32_t player = 0;
        ASSERT_TRUE(WaitFor([&] {
            for (const uint32_t window : display.Stacking())
                if (ormidon::IsManagedWindowOf(window, pid)) player = window;
            return player != 0 && display.Iconic(player);
        })) << View();
        ASSERT_TRUE(SyncWithPlayer(player));
        WaitForTheWindowManager();
        EXPECT_TRUE(display.Iconic(player) && !display.Viewable(player)) << View();
        EXPECT_TRUE(WaitFor([&] {
            return display.HasState(player, "_NET_WM_STATE_DEMANDS_ATTENTION");
        })) << View();
        EXPECT_EQ(display.Active(), editor) << View();
        EXPECT_TRUE(display.Above(editor, sheetWindow)) << View();

        display.ActivateAsUser(sheetWindow);
        EXPECT_TRUE(WaitFor([&] {
            return display.Viewable(player) && display.Active() == player &&
                   display.Above(player, sheetWindow);
        })) << View();
        ExpectNothingAbove({sheetWindow, player});
        EndProgram(pid, std::filesystem::path(ORMIDON_PLAYER_FOLDER) / "Tamburo");
    }
}

// Tamburo started by PLAY on a file it cannot play says so in a box of its own: a window that
// names no owner, not its client leader (a window that is never shown, which a window manager
// takes for the whole program's, or refuses). It comes up over the sheet with the keyboard.
TEST_F(PlayerOnItsOwnTest, WithAWindowManagerPlaysBoxIsKeptAboveNoClientLeader) {
    ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
    ASSERT_NO_FATAL_FAILURE(ShowSheet());
    display.ActivateAsUser(sheetWindow);
    ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
    const std::filesystem::path file = folder.path() / "not-a-record.dvr";
    WriteFile(file, "not a record file");
    pid_t pid = 0;
    ASSERT_TRUE(StartPlaybackProgram({file.string(), "CONVERT=0"}, {}, &pid));
    uint32_t box = 0;
    EXPECT_TRUE(WaitFor([&] {
        for (const uint32_t window : display.Stacking())
            if (ormidon::IsShownWindowOf(window, pid)) box = window;
        return box != 0 && display.Active() == box;
    })) << View();
    const uint32_t owner = box != 0 ? display.TransientFor(box) : 0;
    EXPECT_FALSE(owner != 0 && display.ClientLeader(owner))
        << "kept above its client leader " << owner << "; " << View();
    EXPECT_TRUE(display.Above(box, sheetWindow)) << View();
    EndProgram(pid, std::filesystem::path(ORMIDON_PLAYER_FOLDER) / "Tamburo");
}

// A Tamburo that the user minimised is shown again for the next download, which the user
// started to see it: at the new path when it was minimised before the Start, at the download's
// START when it was minimised after the path came. It takes no keyboard: the download window
// puts it in its order and keeps the keyboard.
TEST_F(PlayerOnItsOwnTest, WithAWindowManagerAMinimisedPlayerIsShownForTheNextDownload) {
    ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
    ASSERT_NO_FATAL_FAILURE(ShowSheet());
    const uint32_t player = StartPlayer();
    ASSERT_NE(player, 0u);
    const struct {
        const char* name;
        bool beforeThePath;
    } cases[] = {{"at the new path", true}, {"at the download's start", false}};
    int index = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        display.ActivateAsUser(sheetWindow);
        ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
        if (test.beforeThePath) {
            ASSERT_NO_FATAL_FAILURE(Minimise(player));
        }
        const std::string name = "again-" + std::to_string(++index) + ".dvr";
        job.file = folder.path() / name;
        ASSERT_TRUE(ChooseBackupPlayer(true, job.file.string(), 0));
        ASSERT_EQ(BackupPlayerLink().h_BackupPlayerWnd.load(), player);
        ASSERT_TRUE(Addressed(player, job.file));
        if (test.beforeThePath) {
            // Shown at once; the sheet keeps the keyboard.
            EXPECT_TRUE(WaitFor([&] { return PlayerShown(player); })) << View();
            WaitForTheWindowManager();
            EXPECT_EQ(display.Active(), sheetWindow) << View();
        } else {
            ASSERT_NO_FATAL_FAILURE(Minimise(player));
        }

        const auto window = OpenDownload(name.c_str());
        const auto self = static_cast<uint32_t>(window->winId());
        EXPECT_TRUE(WaitFor([&] {
            const auto order = display.Stacking();
            return PlayerShown(player) && Display::Above(order, player, sheetWindow) &&
                   Display::Above(order, self, player) && display.Active() == self;
        })) << View();
        WaitForTheWindowManager();
        EXPECT_FALSE(display.Iconic(player)) << View();
        EXPECT_EQ(display.Active(), self) << View();
        ExpectNothingAbove({sheetWindow, self, player});
        ASSERT_NO_FATAL_FAILURE(Finish(*window));
        ASSERT_TRUE(WaitFor([&] { return display.Active() == self; })) << View();
        ASSERT_NO_FATAL_FAILURE(Exit(*window));
    }
}

}  // namespace
}  // namespace ormidon::test

namespace ormidon::test {
namespace {

// A window manager of the test's own, on the display that openbox left, answers the
// program's move of the download window beside the player's as some window managers do:
// refused (the old place told again), or put somewhere else. The placement ends at that
// answer, the program asks once for one move of the player's window, and a later move of the
// user's is seen as the user's.
struct MoveAnswerCase {
    const char* name;
    TestWindowManager::MoveAnswer answer;
};

void PrintTo(const MoveAnswerCase& test, std::ostream* out) { *out << test.name; }

class OwnWindowManagerTest : public DynamicDownloadOnDisplayTest,
                             public ::testing::WithParamInterface<MoveAnswerCase> {};

TEST_P(OwnWindowManagerTest, WithoutAWindowManagerOfTheDisplaysThePlacementEndsAtTheAnswer) {
    ASSERT_FALSE(ormidon::WindowManagerRuns()) << "the display has a window manager";
    TestWindowManager manager;
    ASSERT_NO_FATAL_FAILURE(ShowSheetUnder(manager));
    const uint32_t player = StartPlayer();
    ASSERT_NE(player, 0u);
    const auto window = OpenDownload("CH01_0001.dvr");
    const auto self = static_cast<uint32_t>(window->winId());
    ASSERT_NE(window->Order(), nullptr);
    // Placed beside the player's window, as the window manager shows it.
    ASSERT_TRUE(WaitFor([&] {
        const auto playerFrame = ormidon::FrameOfWindow(player);
        const auto frame = ormidon::FrameOfWindow(self);
        return window->Order()->PlacementState() == PlayerWindowOrder::Placement::Placed &&
               playerFrame && frame && !playerFrame->frame.intersects(frame->frame);
    })) << Text(ormidon::FrameOfWindow(player))
        << " " << Text(ormidon::FrameOfWindow(self));

    // From now on its moves are answered so; the user moves the player's window over it.
    const QPoint elsewhere(600, 400);
    manager.AnswerMovesOf(self, GetParam().answer, elsewhere.x(), elsewhere.y());
    const auto before = ormidon::FrameOfWindow(self);
    ASSERT_TRUE(before);
    const int asked = manager.MovesAskedOf(self);
    ASSERT_TRUE(manager.MoveAsUser(player, 400, 200));
    // One request, and the answer ends the placement.
    ASSERT_TRUE(WaitFor([&] {
        return manager.MovesAskedOf(self) > asked &&
               window->Order()->PlacementState() == PlayerWindowOrder::Placement::Placed;
    })) << "asked "
        << manager.MovesAskedOf(self) - asked << " times, placement "
        << static_cast<int>(window->Order()->PlacementState());
    // Nothing more is asked once the program and the window manager took what came of it.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(display.SyncWithProgram()) << View();
        ASSERT_TRUE(manager.Sync());
    }
    EXPECT_EQ(manager.MovesAskedOf(self) - asked, 1);
    EXPECT_EQ(window->Order()->PlacementState(), PlayerWindowOrder::Placement::Placed);
    const auto answered = ormidon::FrameOfWindow(self);
    ASSERT_TRUE(answered);
    if (GetParam().answer == TestWindowManager::MoveAnswer::Refuse)
        EXPECT_EQ(answered->frame.topLeft(), before->frame.topLeft());
    else
        EXPECT_EQ(answered->frame.topLeft(), elsewhere);

    // The user's own move of the download window is the user's.
    ASSERT_TRUE(manager.MoveAsUser(self, 20, 20));
    EXPECT_TRUE(WaitFor([&] { return window->MovedByUser(); }))
        << static_cast<int>(window->Order()->PlacementState());
    ASSERT_NO_FATAL_FAILURE(Finish(*window));
}

// A click on the sheet gives the download window, modal and in order with the player's, the
// keyboard, also where Qt does not hand it on by itself: a window manager whose focus follows
// the pointer tells the sheet of its focus only as one that came with the pointer, which Qt
// passes over.
TEST_F(DynamicDownloadOnDisplayTest,
       WithoutAWindowManagerOfTheDisplaysAClickOnTheSheetGivesTheWindowTheKeyboard) {
    ASSERT_FALSE(ormidon::WindowManagerRuns()) << "the display has a window manager";
    TestWindowManager manager;
    ASSERT_NO_FATAL_FAILURE(ShowSheetUnder(manager));
    const uint32_t player = StartPlayer();
    ASSERT_NE(player, 0u);
    const auto window = OpenDownload("CH01_0001.dvr");
    const auto self = static_cast<uint32_t>(window->winId());
    ASSERT_TRUE(WaitFor([&] {
        return display.Active() == self &&
               window->Order()->State() == PlayerWindowOrder::PlayerState::InOrder;
    })) << View();
    manager.GiveKeyboardThroughThePointer();
    // Clicks on the sheet, the user's own each time.
    for (int click = 0; click < 2; ++click) {
        SCOPED_TRACE(click);
        display.ActivateAsUser(sheetWindow);
        ASSERT_TRUE(manager.Sync());
        EXPECT_TRUE(WaitFor([&] {
            const auto order = display.Stacking();
            return display.Active() == self && Display::Above(order, self, player) &&
                   Display::Above(order, player, sheetWindow);
        })) << View();
    }
    ASSERT_NO_FATAL_FAILURE(Finish(*window));
}

// Tamburo closed with the user in it after Exit: the keyboard comes back to the sheet also
// when the window manager's own hand-over to another program's window falls between the
// program's reading of the time and its request, which the window manager then refuses.
TEST_F(DynamicDownloadOnDisplayTest,
       WithoutAWindowManagerOfTheDisplaysTheSheetGetsTheKeyboardAfterALateHandOver) {
    ASSERT_FALSE(ormidon::WindowManagerRuns()) << "the display has a window manager";
    TestWindowManager manager;
    OtherProgram other;
    uint32_t editor = 0, player = 0;
    std::unique_ptr<CDownloadProgressDlg> window;
    ASSERT_NO_FATAL_FAILURE(OpenInOrderUnder(manager, other, editor, player, window));
    ASSERT_NO_FATAL_FAILURE(Finish(*window));
    ASSERT_NO_FATAL_FAILURE(Exit(*window));
    ASSERT_TRUE(WaitFor([&] { return display.Active() == player; })) << View();
    manager.HandKeyboardOnLateTo(editor);
    ormidon::test::XTestDisplay keys;
    ASSERT_TRUE(keys.Open()) << "no XTest on the display";
    ASSERT_TRUE(keys.Key(0xff1b));
    ASSERT_TRUE(WaitFor([&] { return !display.Managed(player); })) << "Tamburo did not close";
    EXPECT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(display.SyncWithProgram()) << View();
        ASSERT_TRUE(manager.Sync());
    }
    EXPECT_EQ(display.Active(), sheetWindow) << View();
}

// Tamburo minimised from the task bar with the user in it after Exit, under a window manager
// whose own hand-over to another program's window falls between the program's reading of the
// time and its request, which it then refuses: the program asks again once it saw that
// hand-over, and the keyboard comes back to the sheet. Nothing else of the program's asks as
// Tamburo goes, so only that second request can bring it back.
TEST_F(DynamicDownloadOnDisplayTest,
       WithoutAWindowManagerOfTheDisplaysTheSheetGetsTheKeyboardAfterALateHandOverAtAMinimise) {
    ASSERT_FALSE(ormidon::WindowManagerRuns()) << "the display has a window manager";
    TestWindowManager manager;
    OtherProgram other;
    uint32_t editor = 0, player = 0;
    std::unique_ptr<CDownloadProgressDlg> window;
    ASSERT_NO_FATAL_FAILURE(OpenInOrderUnder(manager, other, editor, player, window));
    ASSERT_NO_FATAL_FAILURE(Finish(*window));
    ASSERT_NO_FATAL_FAILURE(Exit(*window));
    ASSERT_TRUE(WaitFor([&] { return display.Active() == player; })) << View();
    // The user types a letter in Tamburo's window, which does nothing there: the program reads
    // it from Tamburo's stamp.
    ormidon::UserActs* acts = ormidon::UserActs::Instance();
    ASSERT_NE(acts, nullptr);
    const uint32_t before = acts->Read().here;
    ormidon::test::XTestDisplay keys;
    ASSERT_TRUE(keys.Open()) << "no XTest on the display";
    ASSERT_TRUE(keys.Key('x'));
    ASSERT_TRUE(WaitFor([&] {
        const ormidon::ActsView view = acts->Read();
        return view.inPartner && view.Here() && view.here != before && acts->Resolved();
    })) << "the program never saw the user in Tamburo: "
        << View();
    manager.HandKeyboardOnLateTo(editor);
    display.MinimiseAsUser(player);
    ASSERT_TRUE(WaitFor([&] { return display.Iconic(player); })) << "Tamburo was not minimised";
    EXPECT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(display.SyncWithProgram()) << View();
        ASSERT_TRUE(manager.Sync());
    }
    EXPECT_EQ(display.Active(), sheetWindow) << View();
}

// A download window opens over Tamburo with the keyboard that the window manager gives it by
// the time it carries, under either rule: nothing of the program asks for its keyboard while
// it opens (such a request, decided on a view read just before a click in another program,
// would reach a granting window manager after the click, which it grants).
class OpeningWindowTest : public DynamicDownloadOnDisplayTest,
                          public ::testing::WithParamInterface<TestWindowManager::Rule> {};

TEST_P(OpeningWindowTest, WithoutAWindowManagerOfTheDisplaysItAsksNoKeyboard) {
    ASSERT_FALSE(ormidon::WindowManagerRuns()) << "the display has a window manager";
    TestWindowManager manager(GetParam());
    ASSERT_NO_FATAL_FAILURE(ShowSheetUnder(manager));
    const uint32_t player = StartPlayer();
    ASSERT_NE(player, 0u);
    display.ActivateAsUser(sheetWindow);
    ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; })) << View();
    ASSERT_TRUE(manager.Sync());
    const std::size_t before = manager.Requests().size();
    const auto window = OpenDownload("CH01_0001.dvr");
    const auto self = static_cast<uint32_t>(window->winId());
    ASSERT_TRUE(WaitFor([&] {
        return display.Active() == self &&
               window->Order()->State() == PlayerWindowOrder::PlayerState::InOrder;
    })) << View();
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(display.SyncWithProgram()) << View();
        ASSERT_TRUE(SyncWithPlayer(player));
        ASSERT_TRUE(manager.Sync());
    }
    const auto requests = manager.Requests();
    for (std::size_t i = before; i < requests.size(); ++i)
        EXPECT_FALSE(requests[i].what == "_NET_ACTIVE_WINDOW" && requests[i].window == self &&
                     requests[i].source == 1)
            << "the keyboard asked for the opening window at " << requests[i].time << "; "
            << View();
    ASSERT_NO_FATAL_FAILURE(Finish(*window));
}

INSTANTIATE_TEST_SUITE_P(Rule, OpeningWindowTest,
                         ::testing::Values(TestWindowManager::Rule::WeighsTimes,
                                           TestWindowManager::Rule::Grants),
                         [](const ::testing::TestParamInfo<TestWindowManager::Rule>& rule) {
                             return std::string(rule.param == TestWindowManager::Rule::Grants
                                                    ? "Granting"
                                                    : "WeighingTimes");
                         });

// While another program has the keyboard nothing is asked of the window manager for the
// download's windows (the sheet, the download window, Tamburo's): no raise, no lower, no
// restack and no keyboard, whatever comes meanwhile (reports, a move of Tamburo's window, the
// end). The order is made once the user is back.
TEST_F(DynamicDownloadOnDisplayTest, WithoutAWindowManagerOfTheDisplaysNothingIsAskedWhileAway) {
    ASSERT_FALSE(ormidon::WindowManagerRuns()) << "the display has a window manager";
    TestWindowManager manager;
    OtherProgram other;
    uint32_t editor = 0, player = 0;
    std::unique_ptr<CDownloadProgressDlg> window;
    ASSERT_NO_FATAL_FAILURE(OpenInOrderUnder(manager, other, editor, player, window));
    const auto self = static_cast<uint32_t>(window->winId());

    display.ActivateAsUser(editor);
    ASSERT_TRUE(WaitFor([&] {
        return display.Active() == editor && QApplication::activeWindow() == nullptr;
    })) << View();
    ASSERT_TRUE(display.SyncWithProgram()) << View();
    ASSERT_TRUE(manager.Sync());
    const std::size_t before = manager.Requests().size();
    ASSERT_NO_FATAL_FAILURE(LetGo(256 * 1024, *window));
    ASSERT_TRUE(manager.MoveAsUser(player, 300, 150));
    ASSERT_NO_FATAL_FAILURE(Finish(*window));
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(display.SyncWithProgram()) << View();
        ASSERT_TRUE(SyncWithPlayer(player));
        ASSERT_TRUE(manager.Sync());
    }
    const auto requests = manager.Requests();
    for (std::size_t i = before; i < requests.size(); ++i) {
        const uint32_t about = requests[i].window;
        EXPECT_TRUE(about != sheetWindow && about != self && about != player)
            << requests[i].what << " asked for " << about << " (the sheet " << sheetWindow
            << ", the window " << self << ", the player " << player << ")";
    }
    EXPECT_EQ(display.Active(), editor) << View();

    // Back in the sheet, the order is made.
    display.ActivateAsUser(sheetWindow);
    EXPECT_TRUE(WaitFor([&] {
        const auto order = display.Stacking();
        return display.Active() == self && Display::Above(order, self, player) &&
               Display::Above(order, player, sheetWindow) && Display::Above(order, player, editor);
    })) << View();
    ASSERT_NO_FATAL_FAILURE(Exit(*window));
}

// With nobody at the keyboard (the other program's window that had it closed, and the window
// manager handed it to no one), the keyboard may be on its way anywhere: the end of the download
// asks for none of the download's windows, only for the user's attention.
TEST_F(DynamicDownloadOnDisplayTest,
       WithoutAWindowManagerOfTheDisplaysNobodyAtTheKeyboardGetsAMark) {
    ASSERT_FALSE(ormidon::WindowManagerRuns()) << "the display has a window manager";
    TestWindowManager manager;
    OtherProgram other;
    uint32_t editor = 0, player = 0;
    std::unique_ptr<CDownloadProgressDlg> window;
    ASSERT_NO_FATAL_FAILURE(OpenInOrderUnder(manager, other, editor, player, window));
    const auto self = static_cast<uint32_t>(window->winId());
    display.ActivateAsUser(editor);
    ASSERT_TRUE(WaitFor([&] { return display.Active() == editor; })) << View();
    other.Destroy(editor);
    ASSERT_TRUE(WaitFor([&] { return display.Active() == 0; })) << View();
    ASSERT_TRUE(display.SyncWithProgram()) << View();
    ASSERT_TRUE(manager.Sync());
    const std::size_t before = manager.Requests().size();
    ASSERT_NO_FATAL_FAILURE(Finish(*window));
    EXPECT_TRUE(WaitFor([&] { return display.HasState(self, "_NET_WM_STATE_DEMANDS_ATTENTION"); }))
        << View();
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(display.SyncWithProgram()) << View();
        ASSERT_TRUE(SyncWithPlayer(player));
        ASSERT_TRUE(manager.Sync());
    }
    const auto requests = manager.Requests();
    for (std::size_t i = before; i < requests.size(); ++i)
        EXPECT_NE(requests[i].what, "_NET_ACTIVE_WINDOW")
            << "the keyboard for " << requests[i].window;
    EXPECT_EQ(display.Active(), 0u) << View();
    // Back in the finished window, the mark is taken off.
    display.ActivateAsUser(self);
    EXPECT_TRUE(WaitFor([&] { return !display.HasState(self, "_NET_WM_STATE_DEMANDS_ATTENTION"); }))
        << View();
    ASSERT_NO_FATAL_FAILURE(Exit(*window));
}

INSTANTIATE_TEST_SUITE_P(
    Answer, OwnWindowManagerTest,
    ::testing::Values(MoveAnswerCase{"Refused", TestWindowManager::MoveAnswer::Refuse},
                      MoveAnswerCase{"Elsewhere", TestWindowManager::MoveAnswer::Elsewhere}),
    [](const ::testing::TestParamInfo<MoveAnswerCase>& point) { return point.param.name; });

}  // namespace
}  // namespace ormidon::test
