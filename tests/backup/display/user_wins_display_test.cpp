// The user's switch to another program made at the moment a window of this program, or of
// Tamburo, opens, as a press of the user's on that program's window: at the window's creation,
// at its map, between two requests of the program's, or as a program the user launched right
// after the window showed; and at the map of a window's way back, once the user came back to
// the program and leaves again. Whichever window it is (the download window of a Dynamic
// Download or of a plain one, a fresh or a reused Tamburo, Tamburo started by PLAY or on its own
// after a late HELLO, a message box), the other program keeps the keyboard and nothing of this
// program comes over it; what is typed there reaches nothing of this program's; neither this
// program nor Tamburo asks for the keyboard or the stacking after the press, nor maps a window
// to be shown on what it read of the user since; the download runs to its end. Once the user
// is back, the window comes up.
//
// Under the tests' own window manager the press comes at each point, the window manager
// weighing requests and new windows by their time or granting them. Under openbox and
// metacity, a real click on the other program's window at the window's creation, at its map,
// and a few moments after its creation, made from a thread of its own that nothing waits for.
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <QMessageBox>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "../../support/RecorderRequests.h"
#include "../../support/WindowManagerLog.h"
#include "DownloadOnDisplay.h"
#include "UserClickOnDisplay.h"
#include "platform/window/OpeningRule.h"

namespace ormidon::test {
namespace {

using At = TestWindowManager::At;
using Rule = TestWindowManager::Rule;
using Moment = UserClick::Moment;

// The window that opens.
enum class Opening {
    DynamicWindow,        // the download window, over a Tamburo shown before
    DynamicWindowReused,  // the same with a Tamburo that followed an earlier download
    PlainWindow,          // the window of a download no Tamburo follows
    FreshTamburo,         // Tamburo started for a Dynamic Download
    PlayTamburo,          // Tamburo started by PLAY on a finished download
    LateTamburo,          // Tamburo on its own, its HELLO too late for the download
    MessageBox,           // "Execuating player is failed!"
};

constexpr Opening kOpenings[] = {Opening::DynamicWindow, Opening::DynamicWindowReused,
                                 Opening::PlainWindow,   Opening::FreshTamburo,
                                 Opening::PlayTamburo,   Opening::LateTamburo,
                                 Opening::MessageBox};

constexpr uint32_t kEscape = 0xff1b;
constexpr uint32_t kReturn = 0xff0d;
constexpr uint32_t kLetterX = 0x0078;

const char* Name(Opening opening) {
    static const char* const names[] = {"DynamicWindow", "DynamicWindowReused", "PlainWindow",
                                        "FreshTamburo",  "PlayTamburo",         "LateTamburo",
                                        "MessageBox"};
    return names[static_cast<int>(opening)];
}

std::string OpeningName(const ::testing::TestParamInfo<Opening>& opening) {
    return Name(opening.param);
}

// The download window (followed by Tamburo or not) and the message box keep the sheet waiting:
// they take the keyboard whenever the user comes back to the sheet. Tamburo's own windows do
// only when they waited for the user.
bool KeepsTheSheetWaiting(Opening opening) {
    return opening != Opening::PlayTamburo && opening != Opening::LateTamburo;
}

class UserWinsTest : public DynamicDownloadOnDisplayTest {
  protected:
    void TearDown() override {
        box.reset();
        window.reset();
        for (const pid_t pid : started)
            EndProgram(pid, std::filesystem::path(ORMIDON_PLAYER_FOLDER) / "Tamburo");
        for (const uint32_t made : {editor, launched})
            if (made != 0) other.Destroy(made);
        DynamicDownloadOnDisplayTest::TearDown();
    }

    // The sheet, the other program's window as large as the screen (`editor`), and the user
    // back in the sheet; what the opening needs before it.
    void Prepare(Opening opening) {
        display.ActivateAsUser(sheetWindow);
        ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; }));
        job.file = folder.path() / "earlier.dvr";
        if (opening == Opening::DynamicWindow || opening == Opening::DynamicWindowReused) {
            ASSERT_NE(player = StartPlayer(), 0u);
        }
        if (opening == Opening::DynamicWindowReused || opening == Opening::PlayTamburo) {
            // An earlier download, left with Exit.
            auto earlier = OpenDownload("earlier.dvr");
            ASSERT_NO_FATAL_FAILURE(Finish(*earlier));
            ASSERT_NO_FATAL_FAILURE(Exit(*earlier));
            earlier.reset();
            display.ActivateAsUser(sheetWindow);
            ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; }));
        }
        if (opening == Opening::DynamicWindowReused) {
            job.file = folder.path() / "opened.dvr";
            ASSERT_EQ(StartPlayer(), player);
        }
        if (opening == Opening::PlainWindow) ForgetBackupPlayer();
        display.ActivateAsUser(sheetWindow);
        ASSERT_TRUE(WaitFor([&] { return display.Active() == sheetWindow; }));
    }

    // Opens the window; the user's press comes at its point meanwhile.
    void Open(Opening opening) {
        downloadsBeforeOpen = Downloads();
        switch (opening) {
            case Opening::DynamicWindow:
            case Opening::DynamicWindowReused:
            case Opening::PlainWindow:
                window = OpenDownload("opened.dvr");
                self = static_cast<uint32_t>(window->winId());
                break;
            case Opening::FreshTamburo:
                // As the page starts it: the download window opens once it said HELLO.
                job.file = folder.path() / "opened.dvr";
                player = StartPlayer(false, false);
                ASSERT_NE(player, 0u);
                tamburo = BackupPlayerLink().dw_BackupPlayerProcessId.load();
                window = OpenDownload("opened.dvr");
                self = static_cast<uint32_t>(window->winId());
                break;
            case Opening::PlayTamburo: {
                pid_t pid = 0;
                ASSERT_TRUE(StartPlaybackProgram({job.file.string(), "CONVERT=0"}, {}, &pid));
                started.push_back(tamburo = pid);
                break;
            }
            case Opening::LateTamburo:
                job.file = folder.path() / "late.dvr";
                tamburo = StartWithLateHello();
                ASSERT_GT(tamburo, 0);
                started.push_back(tamburo);
                break;
            case Opening::MessageBox:
                // As the program's message boxes show it over the sheet (a modal loop of its
                // own would hold the test).
                box = std::make_unique<QMessageBox>(QMessageBox::Warning, "Ormidon",
                                                    "Execuating player is failed!", QMessageBox::Ok,
                                                    sheet.get());
                box->setWindowModality(Qt::ApplicationModal);
                QObject::connect(box.get(), &QMessageBox::finished,
                                 [this](int result) { answer = result; });
                box->show();
                break;
        }
    }

    // The window that opened, once the window manager took it on; 0 when none did. A
    // Tamburo that starts slowly has the whole bound.
    uint32_t Opened(Opening opening) {
        uint32_t opened = 0;
        WaitFor([&] {
            switch (opening) {
                case Opening::DynamicWindow:
                case Opening::DynamicWindowReused:
                case Opening::PlainWindow:
                    opened = display.Managed(self) ? self : 0;
                    break;
                case Opening::FreshTamburo:
                    opened = display.Managed(self) && display.Managed(player) ? self : 0;
                    break;
                case Opening::PlayTamburo:
                case Opening::LateTamburo:
                    for (const uint32_t window : display.Stacking())
                        if (ormidon::IsManagedWindowOf(window, tamburo)) opened = window;
                    break;
                case Opening::MessageBox:
                    opened = display.Managed(static_cast<uint32_t>(box->winId()))
                                 ? static_cast<uint32_t>(box->winId())
                                 : 0;
                    break;
            }
            return opened != 0;
        });
        return opened;
    }
    // The widget of the window that opened, when it is this program's.
    const QWidget* OwnWidget(Opening opening) const {
        if (opening == Opening::MessageBox) return box.get();
        return opening == Opening::PlayTamburo || opening == Opening::LateTamburo ? nullptr
                                                                                  : window.get();
    }

    // `to` has the keyboard and stands over every other window that is shown.
    bool InFront(uint32_t to) const {
        if (display.Active() != to) return false;
        const auto order = display.Stacking();
        const auto at = std::find(order.begin(), order.end(), to);
        if (at == order.end()) return false;
        for (auto above = at + 1; above != order.end(); ++above)
            if (display.Viewable(*above)) return false;
        return true;
    }
    // The downloads the device was asked for so far.
    std::size_t Downloads() { return RequestTargets(device.Server(), "/NetworkBk.cgi").size(); }
    // Once this program and Tamburo took every event that came, and the window manager (the
    // tests' own, `manager`, or the display's) what they asked.
    void Settle(TestWindowManager* manager, uint32_t opened) {
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(display.SyncWithProgram());
            if (player != 0 || tamburo > 0) {
                ASSERT_TRUE(SyncWithPlayer(player != 0 ? player : opened));
            }
            if (manager != nullptr) {
                ASSERT_TRUE(manager->Sync());
            } else {
                WaitForTheWindowManager();
            }
        }
    }
    // The user types Escape, Return and a letter in `to`, once it has the keyboard.
    void TypeThere(uint32_t to) {
        ASSERT_TRUE(WaitFor([&] { return display.Active() == to; }))
            << "the other program never had the keyboard to type in: " << display.Describe();
        XTestDisplay keys;
        ASSERT_TRUE(keys.Open()) << "no XTest on the display";
        for (const uint32_t key : {kEscape, kReturn, kLetterX}) ASSERT_TRUE(keys.Key(key));
        (void)keys.Active();
        ASSERT_TRUE(display.SyncWithProgram());
    }
    // Nothing came of the keys typed in the other program: the download goes on, no other
    // starts, the box waits for its answer, Tamburo stays.
    void ExpectNothingTyped(std::size_t downloads) {
        if (window) {
            EXPECT_TRUE(window->isVisible()) << "the download window closed";
            EXPECT_FALSE(window->Cancelled()) << "the download was cancelled";
        }
        if (box) {
            EXPECT_EQ(answer.load(), -1) << "the box was answered";
        }
        if (tamburo > 0) {
            EXPECT_EQ(::kill(tamburo, 0), 0) << "Tamburo closed";
        }
        if (player != 0) {
            EXPECT_TRUE(display.Managed(player)) << "Tamburo's window closed";
        }
        EXPECT_EQ(Downloads(), downloads) << "another download started";
    }
    // The download, while the user is away, runs to its end.
    void ExpectTheDownloadEnds(std::size_t downloads) {
        if (!window) return;
        ASSERT_NO_FATAL_FAILURE(Finish(*window));
        EXPECT_FALSE(window->Cancelled());
        EXPECT_EQ(Downloads(), downloads) << "another download started";
    }

    // What the programs asked after the press; the other program's windows left out.
    std::vector<Asked> AskedAfterThePress(const TestWindowManager* manager,
                                          const UserClick* click) const {
        if (click != nullptr) return click->AskedAfter();
        std::vector<Asked> asked;
        for (const auto& request : manager->AskedSinceThePress()) {
            if (request.window == editor || request.window == launched) continue;
            asked.push_back({.window = request.window,
                             .what = request.what,
                             .source = request.source,
                             .time = request.time,
                             .iconic = request.iconic,
                             .decidedBefore = request.decidedBefore,
                             .handled = request.handled});
        }
        return asked;
    }
    std::string PressText(const TestWindowManager* manager, const UserClick* click) const {
        if (click != nullptr) return click->Text();
        const auto press = manager->LastPress();
        if (!press) return "no press";
        return "the press at " + std::to_string(press->x) + "," + std::to_string(press->y) +
               " on " + std::to_string(press->window) + " between " +
               std::to_string(press->before) + " and " + std::to_string(press->time);
    }
    // The display's view, what was asked since the press and the press, for a failure.
    std::string View(const TestWindowManager* manager, const UserClick* click, uint32_t opened,
                     uint32_t to) const {
        return display.WindowManagerName() + ": " + display.Describe() + "; the sheet " +
               std::to_string(sheetWindow) + ", the window " + std::to_string(opened) +
               (player != 0 ? ", Tamburo's " + std::to_string(player) : std::string()) +
               ", the other program's " + std::to_string(to) + "; " + PressText(manager, click) +
               "; asked since: " + Text(AskedAfterThePress(manager, click));
    }
    // Nothing of this program's or Tamburo's asked for the keyboard or the stacking since the
    // press, nor mapped a window to be shown.
    void ExpectNothingAsked(const TestWindowManager* manager, const UserClick* click,
                            uint32_t opened, uint32_t to) const {
        for (const Asked& asked : AskedAfterThePress(manager, click))
            EXPECT_FALSE(Forbidden(asked))
                << Text(asked) << " after the press; " << View(manager, click, opened, to);
    }

    // With the user in `to` since the press (under `manager`, the tests' own window manager,
    // or after `click`, under the display's): `to` keeps the keyboard and stays on top, what
    // is typed there reaches nothing of this program's or Tamburo's, the download runs to its
    // end, and nothing is asked that the user's press forbids.
    void ExpectTheUserStays(TestWindowManager* manager, const UserClick* click, uint32_t opened,
                            uint32_t to) {
        ASSERT_NO_FATAL_FAILURE(Settle(manager, opened));
        ExpectNoLeaderOwner(opened);
        // A window that a window manager showed at a map decided before the press goes as
        // soon as the program sees where it is.
        EXPECT_TRUE(WaitFor([&] { return InFront(to); })) << View(manager, click, opened, to);
        ExpectNothingAsked(manager, click, opened, to);
        // Only a download after the window's own is another: the recorder saw that one first.
        if (window) {
            ASSERT_TRUE(WaitFor([&] { return Downloads() > downloadsBeforeOpen; }))
                << "the recorder never saw the download of the window that opened";
        }
        const std::size_t downloads = Downloads();
        ASSERT_NO_FATAL_FAILURE(TypeThere(to));
        ASSERT_NO_FATAL_FAILURE(Settle(manager, opened));
        EXPECT_TRUE(InFront(to)) << "typed: " << View(manager, click, opened, to);
        ExpectNothingTyped(downloads);
        ASSERT_NO_FATAL_FAILURE(ExpectTheDownloadEnds(downloads));
        ASSERT_NO_FATAL_FAILURE(Settle(manager, opened));
        EXPECT_TRUE(InFront(to)) << "the end: " << View(manager, click, opened, to);
        ExpectNothingAsked(manager, click, opened, to);
    }

    // `opened` is kept above no client leader: a window that is never shown, which a window
    // manager takes for the whole program's (or refuses).
    void ExpectNoLeaderOwner(uint32_t opened) const {
        const uint32_t owner = display.TransientFor(opened);
        EXPECT_FALSE(owner != 0 && display.ClientLeader(owner))
            << "kept above the client leader " << owner << ": " << display.Describe()
            << "; the window " << opened;
    }

    // The user is back in the sheet: the window comes up, with the keyboard where `keyboard`
    // says; the message box is answered with Return once it has it.
    void ExpectBack(Opening opening, uint32_t opened, bool keyboard) {
        display.ActivateAsUser(sheetWindow);
        EXPECT_TRUE(WaitFor([&] {
            return display.Viewable(opened) && !display.Iconic(opened) &&
                   (!keyboard ||
                    (display.Above(opened, sheetWindow) && display.Active() == opened));
        })) << "back: "
            << display.WindowManagerName() << ": " << display.Describe() << "; the sheet "
            << sheetWindow << ", the window " << opened << (keyboard ? ", with the keyboard" : "");
        ExpectNoLeaderOwner(opened);
        if (opening == Opening::MessageBox) {
            ASSERT_TRUE(WaitFor([&] { return display.Active() == opened; }))
                << "the box never had the keyboard: " << display.Describe();
            XTestDisplay keys;
            ASSERT_TRUE(keys.Open());
            ASSERT_TRUE(keys.Key(kReturn));
            EXPECT_TRUE(WaitFor([&] { return answer.load() == QMessageBox::Ok; }));
        }
    }

    OtherProgram other;
    uint32_t editor = 0;
    uint32_t launched = 0;
    uint32_t player = 0;
    std::unique_ptr<CDownloadProgressDlg> window;
    std::size_t downloadsBeforeOpen = 0;  // the recorder's downloads when Open began
    uint32_t self = 0;
    pid_t tamburo = 0;
    std::vector<pid_t> started;
    std::unique_ptr<QMessageBox> box;
    std::atomic<int> answer{-1};
};

const char* RuleName(Rule rule) { return rule == Rule::WeighsTimes ? "WeighingTimes" : "Granting"; }

// Under the tests' own window manager, at each point. ---------------------------------------

// Under the tests' own window manager, which weighs by time or grants: the other program's
// window as large as the screen, the sheet over it with the keyboard.
class OwnWindowManagerTest : public UserWinsTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(UserWinsTest::SetUp());
        ASSERT_FALSE(ormidon::WindowManagerRuns()) << "the display has a window manager";
    }
    void ShowUnder(TestWindowManager& manager, Opening opening) {
        ASSERT_NO_FATAL_FAILURE(ShowSheetUnder(manager));
        ASSERT_TRUE(other.Connected());
        editor = other.NewWindow("Editor", true);
        ASSERT_TRUE(WaitFor([&] { return display.Active() == editor; }));
        ASSERT_NO_FATAL_FAILURE(Prepare(opening));
    }
};

class SwitchAtAPointTest : public OwnWindowManagerTest,
                           public ::testing::WithParamInterface<std::tuple<Opening, At, Rule>> {};

TEST_P(SwitchAtAPointTest, WithoutAWindowManagerOfTheDisplaysTheUserWins) {
    const auto [opening, point, rule] = GetParam();
    TestWindowManager manager(rule);
    ASSERT_NO_FATAL_FAILURE(ShowUnder(manager, opening));
    uint32_t to = editor;
    switch (point) {
        case At::NextCreation:
            manager.SwitchAtNextCreation(editor);
            break;
        case At::NextMapRequest:
            manager.SwitchAtNextMapRequest(editor);
            break;
        case At::AfterNextRequest:
            manager.SwitchAfterNextRequest(editor);
            break;
        case At::AfterNextShow:
            to = launched = other.NewUnmappedWindow("Launched", true);
            manager.MapAfterNextShow(launched);
            break;
    }
    ASSERT_NO_FATAL_FAILURE(Open(opening));
    ASSERT_TRUE(WaitFor([&] { return manager.Fired(point) == 1; }))
        << "the point never came: " << display.Describe();
    ASSERT_EQ(manager.Unpressed(), 0) << "nothing of " << to << " showed to press on";
    const uint32_t opened = Opened(opening);
    ASSERT_NE(opened, 0u) << "the window never opened";
    ASSERT_NO_FATAL_FAILURE(ExpectTheUserStays(&manager, nullptr, opened, to));
    // A window that opened as the user left waited for the user: it comes back with the
    // keyboard.
    ASSERT_NO_FATAL_FAILURE(ExpectBack(
        opening, opened,
        KeepsTheSheetWaiting(opening) || point == At::NextCreation || point == At::NextMapRequest));
}

std::string PointName(const ::testing::TestParamInfo<std::tuple<Opening, At, Rule>>& info) {
    static const char* const points[] = {"AtCreation", "AtMapRequest", "BetweenTwoRequests",
                                         "ProgramLaunchedAfterTheShow"};
    const auto [opening, point, rule] = info.param;
    return std::string(Name(opening)) + points[static_cast<int>(point)] + RuleName(rule);
}

// Every opening at every point, with both rules; between two requests only where the program
// makes two as the window opens (the download window over Tamburo: the download window's
// keyboard, or Tamburo's window and the download window stacked).
std::vector<std::tuple<Opening, At, Rule>> Points() {
    std::vector<std::tuple<Opening, At, Rule>> all;
    for (const Rule rule : {Rule::WeighsTimes, Rule::Grants})
        for (const Opening opening : kOpenings)
            for (const At point :
                 {At::NextCreation, At::NextMapRequest, At::AfterNextRequest, At::AfterNextShow})
                if (point != At::AfterNextRequest || opening == Opening::DynamicWindow ||
                    opening == Opening::DynamicWindowReused)
                    all.emplace_back(opening, point, rule);
    return all;
}

INSTANTIATE_TEST_SUITE_P(Point, SwitchAtAPointTest, ::testing::ValuesIn(Points()), PointName);

// The way back, and away again at its map: a window that opened while the user was in the
// other program waits, minimised; the user comes back to the program (the sheet's task bar
// entry) and the window comes back, and right as the window manager takes its map, the user
// clicks the other program again. Nothing of this program's comes over it nor asks for the
// keyboard after that click; once the user is back again, the window comes up with the
// keyboard.
class AwayAgainTest : public OwnWindowManagerTest,
                      public ::testing::WithParamInterface<std::tuple<Opening, Rule>> {};

TEST_P(AwayAgainTest, WithoutAWindowManagerOfTheDisplaysAClickAtTheMapOfTheWayBackWins) {
    const auto [opening, rule] = GetParam();
    TestWindowManager manager(rule);
    ASSERT_NO_FATAL_FAILURE(ShowUnder(manager, opening));
    ASSERT_TRUE(manager.PressAsUser(editor)) << "nothing of the other program showed to press on";
    ASSERT_NO_FATAL_FAILURE(Open(opening));
    const uint32_t opened = Opened(opening);
    ASSERT_NE(opened, 0u) << "the window never opened";
    ASSERT_TRUE(WaitFor([&] {
        return display.Iconic(opened) && WaitsForTheUser(OwnWidget(opening));
    })) << "the window did not wait for the user: "
        << display.Describe() << "; the window " << opened;

    manager.SwitchAtNextMapRequest(editor);
    display.ActivateAsUser(sheetWindow);
    ASSERT_TRUE(WaitFor([&] { return manager.Fired(At::NextMapRequest) == 1; }))
        << "the window never came back: " << display.Describe() << "; the window " << opened;
    ASSERT_EQ(manager.Unpressed(), 0) << "nothing of the other program showed to press on";
    ASSERT_NO_FATAL_FAILURE(ExpectTheUserStays(&manager, nullptr, opened, editor));
    ASSERT_NO_FATAL_FAILURE(ExpectBack(opening, opened, true));
}

std::string AwayAgainName(const ::testing::TestParamInfo<std::tuple<Opening, Rule>>& param) {
    return std::string(Name(std::get<0>(param.param))) + RuleName(std::get<1>(param.param));
}

INSTANTIATE_TEST_SUITE_P(Opening, AwayAgainTest,
                         ::testing::Combine(::testing::Values(Opening::DynamicWindow,
                                                              Opening::PlainWindow,
                                                              Opening::MessageBox),
                                            ::testing::Values(Rule::WeighsTimes, Rule::Grants)),
                         AwayAgainName);

// Keys typed on into a window that the window manager gave the keyboard on its own. The user
// clicks another program (one that stamps no time, so that a granting window manager gives a
// new window the keyboard as it maps it, whatever its time) right after this program read the
// user's acts for a window's map, and goes on typing, Escape, Return and a letter meant for
// that program, which the window manager hands to the new window. Nothing is done there (the
// download is not cancelled, the box not answered), and the window, shown over the program the
// user is in, is minimised (WM_STATE iconic) and gives the keyboard back; once the user is
// back in the sheet it comes up with the keyboard.
class TypedOnTest : public OwnWindowManagerTest, public ::testing::WithParamInterface<Opening> {};

TEST_P(TypedOnTest, WithoutAWindowManagerOfTheDisplaysKeysMeantForAnotherProgramDoNothing) {
    const Opening opening = GetParam();
    TestWindowManager manager(Rule::Grants);
    ASSERT_NO_FATAL_FAILURE(ShowUnder(manager, opening));
    const std::size_t downloads = Downloads() + (opening == Opening::MessageBox ? 0 : 1);
    manager.SwitchAtNextMapRequest(editor);
    manager.TypeAtNextMapFocus({kEscape, kReturn, kLetterX});
    ASSERT_NO_FATAL_FAILURE(Open(opening));
    const auto opened = static_cast<uint32_t>(OwnWidget(opening)->winId());
    ASSERT_TRUE(WaitFor([&] { return manager.TypedAtAMap() == 3; }))
        << "the window manager never gave the window the keyboard at its map and typed there ("
        << manager.Fired(At::NextMapRequest)
        << " press at the map): " << View(&manager, nullptr, opened, editor);
    ASSERT_EQ(manager.Unpressed(), 0) << "nothing of the other program showed to press on";
    ASSERT_NO_FATAL_FAILURE(Settle(&manager, opened));
    // Nothing was done in the window.
    if (window) {
        ASSERT_TRUE(window->isVisible() && !window->Cancelled())
            << "the download was cancelled: " << View(&manager, nullptr, opened, editor);
    }
    if (box) {
        ASSERT_EQ(answer.load(), -1) << "the box was answered";
    }
    ASSERT_TRUE(WaitFor([&] { return Downloads() >= downloads; })) << "the download never started";
    ExpectNothingTyped(downloads);
    // It came over the program the user is in: minimised, and the keyboard back there.
    EXPECT_TRUE(WaitFor([&] { return display.Iconic(opened) && InFront(editor); }))
        << "the window was not minimised, the other program given the keyboard back: "
        << View(&manager, nullptr, opened, editor);
    ASSERT_NO_FATAL_FAILURE(ExpectTheDownloadEnds(downloads));
    ASSERT_NO_FATAL_FAILURE(Settle(&manager, opened));
    EXPECT_TRUE(display.Iconic(opened) && InFront(editor))
        << "the end: " << View(&manager, nullptr, opened, editor);
    ASSERT_NO_FATAL_FAILURE(ExpectBack(opening, opened, true));
}

INSTANTIATE_TEST_SUITE_P(Opening, TypedOnTest,
                         ::testing::Values(Opening::DynamicWindow, Opening::PlainWindow,
                                           Opening::MessageBox),
                         OpeningName);

// Under openbox and metacity, a real click at a moment of the opening. ------------------------

struct ClickMoment {
    const char* name;
    Moment moment;
    int delayMs;
    // The other program stamps each press on its window (_NET_WM_USER_TIME), as a toolkit
    // does; or none at all, as a plain Xlib program (xmessage) does: openbox then gives a new
    // window the keyboard as it maps it, whatever its time.
    bool stamped = true;
};

constexpr ClickMoment kMoments[] = {
    {"AtCreation", Moment::AtCreation, 0},
    {"AtMap", Moment::AtMap, 0},
    {"5msAfterCreation", Moment::AfterCreation, 5},
    {"20msAfterCreation", Moment::AfterCreation, 20},
    {"50msAfterCreation", Moment::AfterCreation, 50},
    {"100msAfterCreation", Moment::AfterCreation, 100},
};

class ClickAtAMomentTest : public UserWinsTest,
                           public ::testing::WithParamInterface<std::tuple<Opening, ClickMoment>> {
  protected:
    void TearDown() override {
        // The window manager found no owner it could not take (metacity says so in its log):
        // a window that waits for the user names none.
        const std::string written = wmLog.WrittenSince();
        EXPECT_EQ(written.find("Invalid WM_TRANSIENT_FOR"), std::string::npos) << written;
        UserWinsTest::TearDown();
    }

    WindowManagerLog wmLog;
};

TEST_P(ClickAtAMomentTest, WithAWindowManagerTheUsersClickWins) {
    const auto [opening, moment] = GetParam();
    ASSERT_NO_FATAL_FAILURE(ShowSheetBesideAnotherProgram(other, editor));
    // A program the user works in: its toolkit stamps each press, or it stamps none.
    if (moment.stamped) other.StampPresses(editor);
    ASSERT_NO_FATAL_FAILURE(Prepare(opening));
    UserClick click(editor, moment.moment, moment.delayMs);
    ASSERT_TRUE(click.Ready()) << "no XTest on the display";
    ASSERT_NO_FATAL_FAILURE(Open(opening));
    ASSERT_TRUE(WaitFor([&] { return click.Clicked(); })) << "no window was created to click at";
    ASSERT_TRUE(click.Landed()) << "the click missed the other program: " << click.Text() << "; "
                                << display.Describe();
    ASSERT_TRUE(WaitFor([&] { return display.Active() == editor; }))
        << View(nullptr, &click, 0, editor);
    const uint32_t opened = Opened(opening);
    ASSERT_NE(opened, 0u) << "the window never opened";
    ASSERT_NO_FATAL_FAILURE(ExpectTheUserStays(nullptr, &click, opened, editor));
    ASSERT_NO_FATAL_FAILURE(
        ExpectBack(opening, opened, KeepsTheSheetWaiting(opening) || click.WentIconic(opened)));
}

std::string MomentName(const ::testing::TestParamInfo<std::tuple<Opening, ClickMoment>>& param) {
    return std::string(Name(std::get<0>(param.param))) + std::get<1>(param.param).name;
}

INSTANTIATE_TEST_SUITE_P(Moment, ClickAtAMomentTest,
                         ::testing::Combine(::testing::ValuesIn(kOpenings),
                                            ::testing::ValuesIn(kMoments)),
                         MomentName);

// The same moments in a program that stamps no time, with the windows that keep the sheet
// waiting, which openbox would give the keyboard at their map.
constexpr ClickMoment kUnstampedMoments[] = {
    {"AtCreation", Moment::AtCreation, 0, false},
    {"AtMap", Moment::AtMap, 0, false},
    {"5msAfterCreation", Moment::AfterCreation, 5, false},
    {"20msAfterCreation", Moment::AfterCreation, 20, false},
    {"50msAfterCreation", Moment::AfterCreation, 50, false},
    {"100msAfterCreation", Moment::AfterCreation, 100, false},
};

INSTANTIATE_TEST_SUITE_P(UnstampedMoment, ClickAtAMomentTest,
                         ::testing::Combine(::testing::Values(Opening::DynamicWindow,
                                                              Opening::PlainWindow,
                                                              Opening::MessageBox),
                                            ::testing::ValuesIn(kUnstampedMoments)),
                         MomentName);

// A program the user launches right after the window showed, under openbox and metacity:
// it comes over the windows of this program and Tamburo's with the keyboard, and stays there.
// Nothing of theirs is stacked but against their own windows, once at most (the order of the
// download window and Tamburo's is one request), and the keyboard is asked for none of them
// with a time after the launch.
class LaunchedAfterTheShowTest : public UserWinsTest,
                                 public ::testing::WithParamInterface<Opening> {};

TEST_P(LaunchedAfterTheShowTest, WithAWindowManagerTheProgramStaysOver) {
    const Opening opening = GetParam();
    ASSERT_NO_FATAL_FAILURE(ShowSheetBesideAnotherProgram(other, editor));
    ASSERT_NO_FATAL_FAILURE(Prepare(opening));
    other.WatchRoot();
    ASSERT_NO_FATAL_FAILURE(Open(opening));
    const uint32_t opened = Opened(opening);
    ASSERT_NE(opened, 0u) << "the window never opened";
    ASSERT_TRUE(WaitFor([&] { return display.Viewable(opened); }))
        << display.WindowManagerName() << ": " << display.Describe() << "; the window " << opened;

    // The restacks of the opening so far (of this program's windows and Tamburo's).
    int restacks = 0;
    for (const uint32_t window : display.Stacking())
        if (window != editor)
            restacks += static_cast<int>(
                other.Requests(window, display.Atom("_NET_RESTACK_WINDOW")).size());
    // Launched as the user launches a program: its window carries the time of the user's
    // press that started it.
    other.ForgetRequests();
    const uint32_t launched = other.NewUnmappedWindow("Launched");
    // The user's press that launches it comes after everything the display told of so far
    // (a tick later than the last of it).
    const uint32_t seen = display.ServerTime();
    uint32_t launchedAt = seen;
    ASSERT_TRUE(WaitFor([&] { return (launchedAt = display.ServerTime()) != seen; }));
    other.NoteUserTime(launched, launchedAt);
    other.Map(launched);
    const auto describe = [&] {
        return display.WindowManagerName() + ": " + display.Describe() + "; the sheet " +
               std::to_string(sheetWindow) + ", the window " + std::to_string(opened) +
               ", launched " + std::to_string(launched);
    };
    ASSERT_TRUE(WaitFor([&] { return display.Active() == launched; })) << describe();
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(display.SyncWithProgram());
        if (tamburo > 0 || player != 0) {
            ASSERT_TRUE(SyncWithPlayer(player != 0 ? player : opened));
        }
        WaitForTheWindowManager();
    }
    EXPECT_TRUE(InFront(launched)) << describe();
    ExpectNoLeaderOwner(opened);
    for (const uint32_t window : display.Stacking()) {
        if (window == launched || window == editor) continue;
        for (const auto& request : other.Requests(window, display.Atom("_NET_RESTACK_WINDOW"))) {
            const uint32_t sibling = request.data.data32[1];
            EXPECT_TRUE(sibling != 0 && sibling != launched && sibling != editor)
                << "a restack of " << window << " against " << sibling << "; " << describe();
            ++restacks;
        }
        for (const auto& request : other.Requests(window, display.Atom("_NET_ACTIVE_WINDOW")))
            EXPECT_LT(request.data.data32[1], launchedAt)
                << "the keyboard for " << window << " asked at " << request.data.data32[1] << "; "
                << describe();
    }
    EXPECT_LE(restacks, 1) << "restacks of the opening; " << describe();
}

INSTANTIATE_TEST_SUITE_P(Opening, LaunchedAfterTheShowTest,
                         ::testing::Values(Opening::DynamicWindow, Opening::DynamicWindowReused,
                                           Opening::PlainWindow, Opening::FreshTamburo,
                                           Opening::PlayTamburo, Opening::LateTamburo,
                                           Opening::MessageBox),
                         OpeningName);

// A desktop is nobody's program, under openbox and metacity: with the user on the desktop
// (a click on the screen's background), a window that opens is shown over it, not minimised
// as it would be with the user in another program; Tamburo reads the desktop as the program
// does. Whether it takes the keyboard is the window manager's to weigh (the user's click on
// the desktop came after the user's last input to this program); one that refuses it may mark
// the window as asking for attention.
class OnTheDesktopTest : public UserWinsTest, public ::testing::WithParamInterface<Opening> {};

TEST_P(OnTheDesktopTest, WithAWindowManagerAWindowOpensShown) {
    const Opening opening = GetParam();
    ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
    ASSERT_NO_FATAL_FAILURE(ShowSheet());
    ASSERT_TRUE(other.Connected());
    const uint32_t desktop = other.NewUnmappedWindow("Desktop", true);
    const uint32_t type = display.Atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    other.SetProperty(desktop, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, 32, 1, &type);
    other.Map(desktop);
    ASSERT_TRUE(WaitFor([&] { return display.Viewable(desktop); }));
    ASSERT_NO_FATAL_FAILURE(Prepare(opening));
    display.ActivateAsUser(desktop);
    ASSERT_TRUE(WaitFor([&] { return display.Active() == desktop; }))
        << display.WindowManagerName() << ": " << display.Describe();
    ASSERT_NO_FATAL_FAILURE(Open(opening));
    const uint32_t opened = Opened(opening);
    ASSERT_NE(opened, 0u) << "the window never opened";
    const auto describe = [&] {
        return display.WindowManagerName() + ": " + display.Describe() + "; the window " +
               std::to_string(opened) + ", the desktop " + std::to_string(desktop) +
               (display.Iconic(opened) ? ", iconic" : "") +
               (display.HasState(opened, "_NET_WM_STATE_DEMANDS_ATTENTION") ? ", attention" : "");
    };
    const auto shown = [&] {
        return display.Viewable(opened) && !display.Iconic(opened) &&
               display.Above(opened, desktop);
    };
    EXPECT_TRUE(WaitFor(shown)) << describe();
    ASSERT_TRUE(display.SyncWithProgram());
    if (tamburo > 0) {
        ASSERT_TRUE(SyncWithPlayer(player != 0 ? player : opened));
    }
    WaitForTheWindowManager();
    EXPECT_TRUE(shown()) << "settled: " << describe();
    ExpectNoLeaderOwner(opened);
}

INSTANTIATE_TEST_SUITE_P(Opening, OnTheDesktopTest,
                         ::testing::Values(Opening::DynamicWindow, Opening::PlainWindow,
                                           Opening::FreshTamburo, Opening::PlayTamburo,
                                           Opening::MessageBox),
                         OpeningName);

// Tamburo minimised while the user is away, and the way back. -----------------------------

// How the user comes back once Tamburo, with the download window over it, was minimised from
// a task bar while the user was in another program.
enum class Back {
    PlayerFromTheWindowList,  // Tamburo shown again from the window list
    WindowFromTheTaskBar,     // the download window shown from the task bar
};

class MinimisedAwayTest : public UserWinsTest, public ::testing::WithParamInterface<Back> {
  protected:
    // With Tamburo and the download window in order over the sheet and the user in the other
    // program's window: Tamburo is minimised (a window manager may take the download window,
    // its transient, with it), and the user comes back. The download window, which keeps the
    // sheet and the main window waiting, comes up: right above Tamburo, which keeps the
    // keyboard, or over the sheet with the keyboard while Tamburo stays minimised. Exit of the
    // finished window gives the keyboard to Tamburo or to the sheet, never to the other
    // program.
    void MinimiseAwayAndComeBack(Back back) {
        const auto describe = [&] {
            return display.WindowManagerName() + ": " + display.Describe() + "; the sheet " +
                   std::to_string(sheetWindow) + ", the player " + std::to_string(player) +
                   ", the window " + std::to_string(self) + ", the other " + std::to_string(editor);
        };
        display.ActivateAsUser(editor);
        ASSERT_TRUE(WaitFor([&] { return display.Active() == editor; })) << describe();
        display.MinimiseAsUser(player);
        ASSERT_TRUE(WaitFor([&] { return display.Iconic(player); })) << describe();
        ASSERT_TRUE(SyncWithPlayer(player));
        ASSERT_TRUE(display.SyncWithProgram());
        WaitForTheWindowManager();
        EXPECT_EQ(display.Active(), editor) << describe();

        const bool throughThePlayer = back == Back::PlayerFromTheWindowList;
        display.ActivateAsUser(throughThePlayer ? player : self);
        const auto up = [&] {
            const auto order = display.Stacking();
            if (!throughThePlayer)
                return display.Viewable(self) && display.Active() == self &&
                       Display::Above(order, self, editor) &&
                       Display::Above(order, self, sheetWindow);
            const auto low = std::find(order.begin(), order.end(), player);
            return display.Viewable(player) && display.Viewable(self) && low != order.end() &&
                   low + 1 != order.end() && *(low + 1) == self && display.Active() == player;
        };
        EXPECT_TRUE(WaitFor(up)) << "back: " << describe();
        ASSERT_TRUE(display.SyncWithProgram());
        ASSERT_TRUE(SyncWithPlayer(player));
        WaitForTheWindowManager();
        EXPECT_TRUE(WaitFor(up)) << "back (settled): " << describe();

        ASSERT_NO_FATAL_FAILURE(Finish(*window));
        display.ActivateAsUser(self);
        ASSERT_TRUE(WaitFor([&] { return display.Active() == self; })) << describe();
        ASSERT_NO_FATAL_FAILURE(Exit(*window));
        const uint32_t next = throughThePlayer ? player : sheetWindow;
        const auto exited = [&] {
            return display.Active() == next && Display::Above(display.Stacking(), next, editor);
        };
        EXPECT_TRUE(WaitFor(exited)) << "Exit: " << describe();
        WaitForTheWindowManager();
        EXPECT_TRUE(WaitFor(exited)) << "Exit (settled): " << describe();
    }
};

TEST_P(MinimisedAwayTest, WithAWindowManagerTheDownloadWindowComesBack) {
    ASSERT_NO_FATAL_FAILURE(ShowSheetBesideAnotherProgram(other, editor));
    ASSERT_NE(player = StartPlayer(), 0u);
    window = OpenDownload("opened.dvr");
    self = static_cast<uint32_t>(window->winId());
    ASSERT_TRUE(WaitFor([&] {
        return display.Active() == self &&
               window->Order()->State() == PlayerWindowOrder::PlayerState::InOrder;
    })) << display.Describe();
    ASSERT_NO_FATAL_FAILURE(MinimiseAwayAndComeBack(GetParam()));
}

TEST_P(MinimisedAwayTest, WithoutAWindowManagerOfTheDisplaysTheDownloadWindowComesBack) {
    ASSERT_FALSE(ormidon::WindowManagerRuns()) << "the display has a window manager";
    TestWindowManager manager;
    ASSERT_NO_FATAL_FAILURE(OpenInOrderUnder(manager, other, editor, player, window));
    self = static_cast<uint32_t>(window->winId());
    ASSERT_NO_FATAL_FAILURE(MinimiseAwayAndComeBack(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Back, MinimisedAwayTest,
                         ::testing::Values(Back::PlayerFromTheWindowList,
                                           Back::WindowFromTheTaskBar),
                         [](const ::testing::TestParamInfo<Back>& back) {
                             return std::string(back.param == Back::PlayerFromTheWindowList
                                                    ? "PlayerFromTheWindowList"
                                                    : "WindowFromTheTaskBar");
                         });

}  // namespace
}  // namespace ormidon::test
