// The settings sheet and the main window on a real X display with a window manager
// (tests/scripts/display_program_test.sh runs them under openbox and under metacity, whose
// stacking rules are stricter). The main window runs in its modal loop as the program runs
// it, and the sheet opens from it. Wherever the two overlap, a click on the sheet or a switch
// to it brings the sheet in front of the main window with the keyboard, before full screen,
// in it and after it; the sheet's message boxes and its download window stay above the
// sheet; when a window over the sheet closes (a box, the download window, the Tamburo
// that PLAY started, also after the user went to another program and came back through
// Tamburo) the keyboard goes back to the sheet; and EXIT gives it to the main window. A click
// on the gear as soon as the main window is on the screen opens the sheet in front of it.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../../support/DisplayGuard.h"
#include "../../support/EndProgram.h"
#include "../../support/OtherProgram.h"
#include "../../support/ProgramOnDisplay.h"
#include "../../support/TempFolder.h"
#include "../../support/XTestDisplay.h"
#include "../MainWindowFixture.h"
#include "backup/CDownloadProgressDlg.h"
#include "backup/DownloadFilePage.h"
#include "core/AppResources.h"
#include "liveview/LayoutTable.h"
#include "platform/MessageBox.h"
#include "platform/UserTime.h"
#include "platform/window/ControlId.h"
#include "platform/window/QtMessageBoxSink.h"
#include "platform/window/WindowManager.h"
#include "settings/MySystemDialog.h"

namespace ormidon::test {
namespace {

constexpr uint32_t kEscapeKeysym = 0xff1b;

// Counts the left-button releases that the display hands to each window of the program.
class Releases : public QObject {
  public:
    int Of(const QWidget* window) const {
        const auto found = m_counts.find(window->windowHandle());
        return found == m_counts.end() ? 0 : found->second;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            if (auto* window = qobject_cast<QWindow*>(watched)) ++m_counts[window];
        return false;
    }

  private:
    std::map<const QWindow*, int> m_counts;
};

// The window's id on the display.
uint32_t Id(const QWidget* window) { return static_cast<uint32_t>(window->winId()); }

// A point of `window`'s own body (no control under it) that lies outside `outside`, in
// global coordinates; nullopt when there is none. Searched from the side `fromRight` says.
std::optional<QPoint> BodyPointOutside(const QWidget& window, const QRect& outside, bool fromRight,
                                       int belowY = INT32_MAX) {
    const int bottom = std::min(window.height() - 3, belowY);
    for (int step = 3; step < window.width() - 3; step += 3) {
        const int x = fromRight ? window.width() - step : step;
        for (int y = 3; y < bottom; y += 3) {
            const QPoint global = window.mapToGlobal(QPoint(x, y));
            if (window.childAt(x, y) == nullptr && !outside.contains(global)) return global;
        }
    }
    return std::nullopt;
}

class SheetOnDisplayTest : public MainWindowTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MainWindowTest::SetUp());
        guard.Start(modalBound);
        ASSERT_TRUE(display.Open()) << "not an X display with XTest: QT_QPA_PLATFORM=xcb";
        ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
        ASSERT_TRUE(WaitFor([&] { return display.Stacking().empty(); }))
            << "windows of an earlier test are still on the display: " << View();
        // PLAY starts the Tamburo of the program folder.
        std::filesystem::create_symlink(
            std::filesystem::path(std::getenv("ORMIDON_PROGRAM_DIR")) / "Tamburo",
            programFolder / "Tamburo");
        LogIn({.product = "P51K"});
        window = std::make_unique<CQuorrelDlg>();
        ASSERT_EQ(window->OnInitDialog(), 1);
        app.f_VideoServerConnected = 1;
        qApp->installEventFilter(&releases);
    }
    void TearDown() override {
        qApp->removeEventFilter(&releases);
        if (processThreads) ExitProcessResource();
        EndPlayer();
        MainWindowTest::TearDown();
    }

    // Runs `steps` in the main window's modal loop, as the program runs the window, and ends
    // the loop after them.
    void InModalLoop(const std::function<void()>& steps) {
        bool ran = false;
        QTimer::singleShot(0, window.get(), [&] {
            steps();
            ran = true;
            window->done(0);
        });
        window->exec();
        EXPECT_TRUE(ran);
    }

    // Opens the sheet from the main window once the window manager gave the main window the
    // keyboard, as the user sees it before acting, and waits until it has both. The sheet
    // opens here with no act of the user's, with the main window's user time: mapped before
    // metacity gave the main window the keyboard (a while after its map), it would stand over
    // the main window that gets the keyboard then, where a click on it raises nothing.
    void OpenSheet() {
        const uint32_t main = Id(window.get());
        ASSERT_TRUE(WaitFor([&] { return display.Managed(main) && display.Active() == main; }))
            << "the main window did not get the keyboard: " << View();
        window->OnCommand(CQuorrelDlg::kIdSystemConfig);
        sheet = window->SystemDialog();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(WaitFor([&] { return display.Managed(Id(sheet)); }));
    }

    // Where the display shows top-level `widget`: its frame, as the X server has it.
    static QRect OnScreen(const QWidget* widget) {
        const auto frame = ormidon::FrameOfWindow(Id(widget));
        return frame ? frame->frame : QRect();
    }

    // Moves top-level `widget` to `at` (its frame's top-left) and waits until the display
    // shows it there. A window manager may still place the window by itself a moment later
    // (after full screen): the move is asked for again once the program heard of that.
    bool MoveTo(QWidget* widget, QPoint at) {
        return WaitFor([&] {
            if (OnScreen(widget).topLeft() == at && widget->frameGeometry().topLeft() == at)
                return true;
            if (widget->frameGeometry().topLeft() != at) widget->move(at);
            return false;
        });
    }

    // The main window at the screen's left, the sheet over its right part; where each of
    // them can be clicked beside the other.
    void Overlap() {
        const QRect screen = window->screen()->availableGeometry();
        ASSERT_TRUE(MoveTo(window.get(), QPoint(screen.left(), screen.top() + 40)));
        const QRect main = OnScreen(window.get());
        const QPoint sheetAt(
            std::min(main.right() - 120, screen.right() - sheet->frameGeometry().width()),
            main.top() + 30);
        ASSERT_TRUE(MoveTo(sheet, sheetAt));
        ASSERT_TRUE(display.SyncWithWindowManager());
        ASSERT_EQ(OnScreen(window.get()), main);
        ASSERT_TRUE(OnScreen(sheet).intersects(main));
        // The main window's body above its picture.
        const int pictureTop = LayoutOfMode(app.w_DisplayMode).rcVideo.top;
        const auto onMain = BodyPointOutside(*window, OnScreen(sheet), false, pictureTop);
        const auto onSheet = BodyPointOutside(*sheet, main, true);
        ASSERT_TRUE(onMain && onSheet);
        mainPoint = *onMain;
        sheetPoint = *onSheet;
    }

    // The sheet open over the main window's right part; the main window in front of it.
    void OpenSheetBesideMainWindow() {
        ASSERT_NO_FATAL_FAILURE(OpenSheet());
        ASSERT_NO_FATAL_FAILURE(Overlap());
        ASSERT_NO_FATAL_FAILURE(ClickMain());
    }

    // The keyboard and the top of the stacking order are `upper`'s, above `lower`.
    bool InFront(uint32_t upper, uint32_t lower) {
        return WaitFor([&] { return display.Active() == upper && display.Above(upper, lower); });
    }

    // A click at `at` on `taker`; the next move comes once the window saw the release, as a
    // hand's next move comes after its tap.
    bool Click(QPoint at, const QWidget* taker) {
        const int before = releases.Of(taker);
        display.ClickAt(at);
        return WaitFor([&] { return releases.Of(taker) > before; });
    }

    // A click on the main window brings it in front of the sheet.
    void ClickMain() {
        ASSERT_TRUE(Click(mainPoint, window.get()))
            << "the click missed the main window: " << View();
        ASSERT_TRUE(InFront(Id(window.get()), Id(sheet)))
            << "the click did not bring the main window in front of the sheet: " << View();
    }

    // The frame the next drawing shows, as the compose thread leaves it, drawn on a thread of
    // its own as the kernel message thread draws it.
    void DrawFrame() {
        const int width = 640, height = 228;
        std::fill_n(app.lp_RGBBuffer.get(), size_t(width) * height * 3, uint8_t(90));
        app.lp_CurrentImage = app.lp_RGBBuffer.get();
        app.w_ImageWidth = uint16_t(width);
        app.w_ImageHeight = uint16_t(height);
        app.h_FinishShowImageJobEvent.Reset();
        std::thread([this] { window->DrawFrame(); }).join();
    }

    // A Tamburo that the test left open ends with it.
    void EndPlayer() { EndProgram(player, programFolder / "Tamburo"); }

    // The display's view, with whose each window is.
    std::string View() const {
        std::vector<WindowOwner> owners{{.pid = ::getpid(), .name = "this program"},
                                        {.pid = player, .name = "Tamburo"}};
        if (window) owners.push_back({.name = "the main window", .window = Id(window.get())});
        if (sheet != nullptr) owners.push_back({.name = "the sheet", .window = Id(sheet)});
        return DescribeDisplay(display, owners);
    }

    // Downloads a file on the sheet's Network Backup page and presses PLAY in the download
    // window: the Tamburo that PLAY started opens with the keyboard (`tamburo`, its window).
    // The download window stays above the sheet through a click on the sheet.
    void DownloadAndPlay(uint32_t& tamburo);

    // The user's Esc in Tamburo's window `tamburo`, which has the keyboard.
    void EscapeInTamburo(uint32_t tamburo) {
        // As Tamburo takes the keyboard, it names the window that holds its time of the
        // user's last input (_NET_WM_USER_TIME_WINDOW) and destroys that window as it closes.
        // Metacity ends with an X error when it reads the name only after the window went:
        // the window manager has read it before the Esc, as it would before a hand reaches
        // the key.
        const uint32_t userTime = display.Atom("_NET_WM_USER_TIME_WINDOW");
        const auto supported = display.Values(display.Root(), "_NET_SUPPORTED", XCB_ATOM_ATOM);
        if (std::find(supported.begin(), supported.end(), userTime) != supported.end()) {
            ASSERT_TRUE(WaitFor([&] {
                return !display.Values(tamburo, "_NET_WM_USER_TIME_WINDOW", XCB_ATOM_WINDOW)
                            .empty();
            }));
            ASSERT_TRUE(display.SyncWithWindowManager());
        }
        ASSERT_TRUE(display.Key(kEscapeKeysym));
        ASSERT_TRUE(WaitFor([&] { return !display.Managed(tamburo); }))
            << "Esc did not close Tamburo: " << View();
    }

    DisplayGuard guard;
    XTestDisplay display;
    Releases releases;
    MySystemDialog* sheet = nullptr;
    QPoint mainPoint;
    QPoint sheetPoint;
    pid_t player = 0;
    bool processThreads = false;
};

void SheetOnDisplayTest::DownloadAndPlay(uint32_t& tamburo) {
    const uint32_t main = Id(window.get());
    const uint32_t sheetId = Id(sheet);
    // The Network Backup page's download window, in the modal loop that Start runs.
    const auto page = static_cast<DownloadFilePage*>(sheet->PageByCaption("Network Backup"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(sheet->SetActivePage(page));
    QTimer inTheDownload;
    inTheDownload.setInterval(5);
    QObject::connect(&inTheDownload, &QTimer::timeout, [&] {
        CDownloadProgressDlg* download = nullptr;
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<CDownloadProgressDlg*>(shown);
                found && found->isVisible())
                download = found;
        if (download == nullptr || !display.Managed(Id(download))) return;
        inTheDownload.stop();
        const uint32_t downloadId = Id(download);
        EXPECT_TRUE(InFront(downloadId, sheetId));
        EXPECT_TRUE(WaitFor([&] { return download->LastStatus() == kBackupFinished; }));
        display.ClickAt(sheetPoint);
        EXPECT_TRUE(display.SyncWithWindowManager());
        EXPECT_TRUE(InFront(downloadId, sheetId));
        EXPECT_TRUE(display.Above(sheetId, main));
        auto* play = ormidon::FindControl<QPushButton>(download, CDownloadProgressDlg::kIdPlay);
        if (play != nullptr) {
            EXPECT_TRUE(WaitFor([&] { return play->isEnabled() && download->isActiveWindow(); }));
            EXPECT_TRUE(Click(play->mapToGlobal(play->rect().center()), download));
            EXPECT_TRUE(WaitFor([&] { return !download->isVisible(); }));
        }
        // Ends the page's loop whatever happened.
        if (download->isVisible()) download->reject();
    });
    inTheDownload.start();
    ormidon::FindControl<QLineEdit>(page, DownloadFilePage::kIdSize)->setText("1");
    ormidon::FindControl<QPushButton>(page, DownloadFilePage::kIdStart)->click();
    EXPECT_FALSE(inTheDownload.isActive()) << "no download window";
    inTheDownload.stop();
    EXPECT_TRUE(boxes.Ids().empty());
    EXPECT_TRUE(InFront(sheetId, main));

    // PLAY's Tamburo opens with the keyboard.
    ASSERT_TRUE(WaitFor([&] {
        const auto holder = ormidon::KeyboardHolderNow();
        if (!holder || holder->pid <= 0 || holder->pid == ::getpid()) return false;
        player = static_cast<pid_t>(holder->pid);
        tamburo = static_cast<uint32_t>(holder->window);
        return true;
    })) << "no Tamburo took the keyboard: "
        << View();
    std::error_code error;
    ASSERT_TRUE(std::filesystem::equivalent("/proc/" + std::to_string(player) + "/exe",
                                            programFolder / "Tamburo", error));
    // Kept above no client leader: a window that is never shown, which a window manager takes
    // for the whole program's (or refuses).
    const auto owner = display.Values(tamburo, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
    if (!owner.empty()) {
        const auto leader = display.Values(owner[0], "WM_CLIENT_LEADER", XCB_ATOM_WINDOW);
        EXPECT_FALSE(leader.size() == 1 && leader[0] == owner[0])
            << "Tamburo's window is kept above its client leader " << owner[0] << ": " << View();
    }
}

TEST_F(SheetOnDisplayTest, WithAWindowManagerTheSheetComesInFrontOfTheMainWindow) {
    InModalLoop([&] {
        ASSERT_NO_FATAL_FAILURE(OpenSheet());
        ASSERT_NO_FATAL_FAILURE(Overlap());
        const uint32_t main = Id(window.get());
        const uint32_t sheetId = Id(sheet);

        // However often the user goes from one to the other, a click brings each in front.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            ASSERT_NO_FATAL_FAILURE(ClickMain());
            ASSERT_TRUE(Click(sheetPoint, sheet));
            EXPECT_TRUE(InFront(sheetId, main));
            EXPECT_TRUE(WaitFor([&] { return sheet->isActiveWindow(); }));
        }
        // The main window still waits in its modal loop.
        EXPECT_EQ(QApplication::activeModalWidget(), window.get());
        // For the window manager the main window is a window of its own: transient for no
        // window of the program, and modal for none (the state it keeps is rewritten at the
        // latest as the keyboard moves).
        EXPECT_TRUE(WaitFor([&] { return !display.HasState(main, "_NET_WM_STATE_MODAL"); }));
        EXPECT_TRUE(display.Values(main, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW).empty());
        // Painted now, the window manager's frames too: the grab reads the screen.
        window->repaint();
        sheet->repaint();
        EXPECT_TRUE(display.SyncWithWindowManager());
        ormidon::testing::SaveScreenshot(
            window->screen()->grabWindow(0).toImage(),
            "sheet-in-front-of-main-window-" + display.WindowManagerName());

        // A switch to either brings it in front.
        display.ActivateAsUser(main);
        EXPECT_TRUE(InFront(main, sheetId));
        display.ActivateAsUser(sheetId);
        EXPECT_TRUE(InFront(sheetId, main));

        // Full screen covers the sheet; a switch to the sheet brings it in front of the
        // picture, and Esc on the picture leaves full screen.
        ASSERT_NO_FATAL_FAILURE(ClickMain());
        const QSize normal = window->frameGeometry().size();
        window->OnCommand(CQuorrelDlg::kIdTitleFullScreen);
        DrawFrame();
        const QRect work = window->WorkAreaRect();
        ASSERT_TRUE(WaitFor([&] { return window->frameGeometry() == work; }));
        EXPECT_TRUE(InFront(main, sheetId));
        display.ActivateAsUser(sheetId);
        EXPECT_TRUE(InFront(sheetId, main));
        display.ActivateAsUser(main);
        ASSERT_TRUE(InFront(main, sheetId));
        ASSERT_TRUE(WaitFor([&] { return window->isActiveWindow(); }));
        ASSERT_TRUE(display.Key(kEscapeKeysym));
        EXPECT_TRUE(WaitFor([&] { return !window->IsFullScreen(); }));
        // Once the window manager has put the window where the program asked, centred in the
        // work area (it may first put it back where it was before full screen).
        const QRect asked(work.topLeft() + QPoint((work.width() - normal.width()) / 2,
                                                  (work.height() - normal.height()) / 2),
                          normal);
        ASSERT_TRUE(WaitFor(
            [&] { return OnScreen(window.get()) == asked && window->frameGeometry() == asked; }));

        // Back from full screen, a click on the sheet brings it in front again.
        ASSERT_NO_FATAL_FAILURE(Overlap());
        ASSERT_NO_FATAL_FAILURE(ClickMain());
        ASSERT_TRUE(Click(sheetPoint, sheet));
        EXPECT_TRUE(InFront(sheetId, main));
    });
}

TEST_F(SheetOnDisplayTest,
       WithAWindowManagerWhatOpensOverTheSheetStaysAboveItAndGivesItTheKeyboardBack) {
    // PLAY hands the file to the kernel message thread, which starts Tamburo.
    processThreads = true;
    ASSERT_TRUE(InitProcessResource());
    ormidon::test::TempFolder downloads;
    app.CSettingINI.m_strNetworkFileDirectory = downloads.path().string() + "/";
    InModalLoop([&] {
        ASSERT_NO_FATAL_FAILURE(OpenSheetBesideMainWindow());
        const uint32_t main = Id(window.get());
        const uint32_t sheetId = Id(sheet);
        ASSERT_TRUE(Click(sheetPoint, sheet));
        ASSERT_TRUE(InFront(sheetId, main));

        // A message box of the sheet's, raised by a worker as the pages raise them. The box
        // runs its own modal loop: what the user does there is done from within it.
        ormidon::QtMessageBoxSink sink({});
        std::atomic<int> answer{0};
        QTimer inTheBox;
        inTheBox.setInterval(5);
        QObject::connect(&inTheBox, &QTimer::timeout, [&] {
            QMessageBox* box = nullptr;
            for (QWidget* shown : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<QMessageBox*>(shown); found && found->isVisible())
                    box = found;
            if (box == nullptr || !display.Managed(Id(box))) return;
            inTheBox.stop();
            const uint32_t boxId = Id(box);
            EXPECT_TRUE(InFront(boxId, sheetId));
            // A click on the sheet leaves the box above it with the keyboard.
            display.ClickAt(sheetPoint);
            EXPECT_TRUE(display.SyncWithWindowManager());
            EXPECT_TRUE(InFront(boxId, sheetId));
            EXPECT_TRUE(display.Above(sheetId, main));
            EXPECT_TRUE(WaitFor([&] { return box->isActiveWindow(); }));
            EXPECT_TRUE(display.Key(kEscapeKeysym));
        });
        inTheBox.start();
        std::thread worker([&] { answer = sink.ShowText("Sheet's box", ormidon::kMbOk, {}); });
        const bool answered = WaitFor([&] { return answer != 0; });
        EXPECT_TRUE(answered) << "Esc did not reach the box";
        if (!answered) sink.Close();
        worker.join();
        EXPECT_EQ(answer, ormidon::kIdOk);
        EXPECT_TRUE(InFront(sheetId, main));

        // PLAY's Tamburo opens with the keyboard; Esc closes it, and the keyboard goes back to
        // the sheet, which stays in front of the main window.
        uint32_t tamburo = 0;
        ASSERT_NO_FATAL_FAILURE(DownloadAndPlay(tamburo));
        ASSERT_NO_FATAL_FAILURE(EscapeInTamburo(tamburo));
        EXPECT_TRUE(InFront(sheetId, main)) << View();
        EXPECT_TRUE(WaitFor([&] { return sheet->isActiveWindow(); }));
    });
}

TEST_F(SheetOnDisplayTest,
       WithAWindowManagerEscInTamburoAfterAnotherProgramGivesTheKeyboardBackToTheSheet) {
    processThreads = true;
    ASSERT_TRUE(InitProcessResource());
    ormidon::test::TempFolder downloads;
    app.CSettingINI.m_strNetworkFileDirectory = downloads.path().string() + "/";
    OtherProgram other;
    ASSERT_TRUE(other.Connected());
    InModalLoop([&] {
        ASSERT_NO_FATAL_FAILURE(OpenSheetBesideMainWindow());
        const uint32_t main = Id(window.get());
        const uint32_t sheetId = Id(sheet);
        ASSERT_TRUE(Click(sheetPoint, sheet));
        ASSERT_TRUE(InFront(sheetId, main));
        uint32_t tamburo = 0;
        ASSERT_NO_FATAL_FAILURE(DownloadAndPlay(tamburo));

        // The user goes to another program: a click in its window, which stands at the
        // screen's top left, clear of Tamburo (centred).
        const uint32_t editor = other.NewWindow("Another program");
        ASSERT_TRUE(WaitFor([&] { return display.Managed(editor) && Viewable(display, editor); }))
            << "the other program's window was not shown: " << View();
        const QPoint corner = window->screen()->availableGeometry().topLeft();
        display.MoveAsUser(editor, corner);
        ASSERT_TRUE(WaitFor([&] {
            const auto frame = ormidon::FrameOfWindow(editor);
            return frame && frame->frame.topLeft() == corner;
        })) << "the other program's window did not move to the corner: "
            << View();
        const auto inEditor = UncoveredPoint(display, editor);
        ASSERT_TRUE(inEditor) << "nothing of the other program's window can be clicked: " << View();
        display.ClickAt(*inEditor);
        ASSERT_TRUE(WaitFor([&] { return display.Active() == editor; }))
            << "the click did not give the other program the keyboard: " << View();

        // It comes back through Tamburo: a click on its picture (the top of its window).
        const QRect tamburoRect = RectOnScreen(display, tamburo);
        const auto onPicture = UncoveredPoint(
            display, tamburo, QRect(0, 0, tamburoRect.width(), tamburoRect.height() / 3));
        ASSERT_TRUE(onPicture) << "nothing of Tamburo's picture can be clicked: " << View();
        display.ClickAt(*onPicture);
        ASSERT_TRUE(WaitFor([&] { return display.Active() == tamburo; }))
            << "the click did not give Tamburo the keyboard: " << View();

        // Esc there closes Tamburo: the keyboard goes back to the sheet, not to the other
        // program that the window manager would hand it to, and the sheet stays in front of
        // the main window.
        ASSERT_NO_FATAL_FAILURE(EscapeInTamburo(tamburo));
        EXPECT_TRUE(InFront(sheetId, main))
            << "the sheet did not get the keyboard back in front of the main window: " << View();
        EXPECT_TRUE(WaitFor([&] { return sheet->isActiveWindow(); }));
        // It stays there once the window manager took every request.
        EXPECT_TRUE(display.SyncWithWindowManager());
        EXPECT_EQ(display.Active(), sheetId) << View();
        other.Destroy(editor);
    });
}

TEST_F(SheetOnDisplayTest, WithAWindowManagerAQuickClickOnTheGearOpensTheSheetInFront) {
    InModalLoop([&] {
        const uint32_t main = Id(window.get());
        auto* gear = ormidon::FindControl<QWidget>(window.get(), CQuorrelDlg::kIdSystemConfig);
        ASSERT_NE(gear, nullptr);
        // The user clicks the gear as soon as the main window is on the screen, while the
        // window manager may still be giving it the keyboard. Where the display shows it.
        ASSERT_TRUE(WaitFor([&] { return Viewable(display, main); }))
            << "the main window was not shown: " << View();
        const qreal ratio = window->devicePixelRatio();
        const QPoint inWindow = gear->mapTo(window.get(), gear->rect().center());
        display.ClickAt(RectOnScreen(display, main).topLeft() +
                        QPoint(qRound(inWindow.x() * ratio), qRound(inWindow.y() * ratio)));
        ASSERT_TRUE(WaitFor([&] {
            sheet = window->SystemDialog();
            return sheet != nullptr && display.Managed(Id(sheet));
        })) << "the click on the gear opened no sheet: "
            << View();
        const uint32_t sheetId = Id(sheet);

        // The sheet opens in front of the main window, with the keyboard.
        EXPECT_TRUE(InFront(sheetId, main))
            << "the sheet did not open in front of the main window with the keyboard: " << View();
        EXPECT_TRUE(WaitFor([&] { return sheet->isActiveWindow(); }));
        // Its user time is not older than the main window's, which the click stamped.
        const auto mainTime = UserTimeOf(display, main);
        const auto sheetTime = UserTimeOf(display, sheetId);
        ASSERT_TRUE(mainTime && sheetTime) << "a user time is missing: " << View();
        EXPECT_FALSE(ormidon::XTimeAfter(*mainTime, *sheetTime))
            << "the sheet's user time " << *sheetTime << " is older than the main window's "
            << *mainTime;
    });
}

TEST_F(SheetOnDisplayTest, WithAWindowManagerExitGivesTheKeyboardToTheMainWindow) {
    OtherProgram other;
    ASSERT_TRUE(other.Connected());
    InModalLoop([&] {
        ASSERT_NO_FATAL_FAILURE(OpenSheetBesideMainWindow());
        const uint32_t main = Id(window.get());
        const uint32_t sheetId = Id(sheet);
        // The user had another program's window over the main window, then went to the sheet.
        const uint32_t editor = other.NewWindow("Another program");
        ASSERT_TRUE(WaitFor([&] { return display.Managed(editor); }));
        display.ActivateAsUser(editor);
        ASSERT_TRUE(InFront(editor, main));
        ASSERT_TRUE(Click(sheetPoint, sheet));
        ASSERT_TRUE(InFront(sheetId, editor));
        ASSERT_TRUE(display.Above(editor, main));

        auto* exit = ormidon::FindControl<QPushButton>(sheet, MySystemDialog::kIdExit);
        ASSERT_NE(exit, nullptr);
        ASSERT_TRUE(Click(exit->mapToGlobal(exit->rect().center()), sheet));
        EXPECT_TRUE(WaitFor([&] { return !sheet->isVisible() && !display.Managed(sheetId); }));
        EXPECT_TRUE(WaitFor([&] { return display.Active() == main; }));
        EXPECT_TRUE(WaitFor([&] { return window->isActiveWindow(); }));
        // It stays there once the window manager took every request.
        EXPECT_TRUE(display.SyncWithWindowManager());
        EXPECT_EQ(display.Active(), main);
        other.Destroy(editor);
    });
}

}  // namespace
}  // namespace ormidon::test
