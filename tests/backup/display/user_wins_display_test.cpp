// The user's switch to another program made at the moment a window of this program, or of
// Tamburo, opens: at the window's creation, at its map, between two requests of the program's,
// or as a program the user launched right after the window showed. Whichever window it is (the
// download window of a Dynamic Download or of a plain one, a fresh or a reused Tamburo,
// Tamburo started by PLAY or on its own after a late HELLO, a message box), the other program
// keeps the keyboard and nothing of this program comes over it; what is typed there reaches
// nothing of this program's; the program asks nothing while the user is away but with a time
// from before the switch, which the window manager refuses. Once the user is back, the window
// comes up. Under the tests' own window manager, which weighs every request and every new
// window by its time, the switch is made at each point; under openbox and metacity, a real
// click on the other program's window made as the window is created.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPlatformSurfaceEvent>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "../../support/WindowManagerLog.h"
#include "DownloadOnDisplay.h"
#include "platform/UserTime.h"

namespace ormidon::test {
namespace {

using At = TestWindowManager::At;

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

constexpr uint32_t kEscape = 0xff1b;
constexpr uint32_t kReturn = 0xff0d;

class UserWinsTest : public DynamicDownloadOnDisplayTest {
  protected:
    void TearDown() override {
        box.reset();
        window.reset();
        for (const pid_t pid : started)
            EndProgram(pid, std::filesystem::path(ORMIDON_PLAYER_FOLDER) / "Tamburo");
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

    // Opens the window; the window manager makes the user's switch at its point meanwhile.
    void Open(Opening opening) {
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

    // The window that opened, once the window manager took it on; 0 when none did.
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
    // The user types Escape and Return there: nothing of this program takes them.
    void TypeThere() {
        XTestDisplay keys;
        ASSERT_TRUE(keys.Open()) << "no XTest on the display";
        ASSERT_TRUE(keys.Key(kEscape));
        ASSERT_TRUE(keys.Key(kReturn));
        (void)keys.Active();
        ASSERT_TRUE(display.SyncWithProgram());
    }
    // Nothing that came of the keys typed in the other program.
    void ExpectNothingTyped(Opening opening) {
        if (window) {
            EXPECT_TRUE(window->isVisible());
            EXPECT_FALSE(window->Cancelled());
        }
        if (opening == Opening::MessageBox) {
            EXPECT_EQ(answer.load(), -1);
        }
        if (tamburo > 0) {
            EXPECT_EQ(::kill(tamburo, 0), 0) << "Tamburo closed";
        }
    }
    // The user is back in the sheet: the window comes up, with the keyboard, where it had
    // none yet (it opened as the user left: `inTheSwitch`). The download window, which keeps
    // the sheet waiting, takes it whenever the user comes back to the sheet.
    void ExpectBack(Opening opening, uint32_t opened, bool inTheSwitch) {
        display.ActivateAsUser(sheetWindow);
        const bool download = opening <= Opening::FreshTamburo;
        const bool keyboard = download || inTheSwitch;
        EXPECT_TRUE(WaitFor([&] {
            return display.Viewable(opened) && (!keyboard || (display.Above(opened, sheetWindow) &&
                                                              display.Active() == opened));
        })) << display.WindowManagerName()
            << ": " << display.Describe() << "; the sheet " << sheetWindow << ", the window "
            << opened;
        if (opening == Opening::MessageBox) {
            XTestDisplay keys;
            ASSERT_TRUE(keys.Open());
            ASSERT_TRUE(keys.Key(kReturn));
            EXPECT_TRUE(WaitFor([&] { return answer.load() == QMessageBox::Ok; }));
        }
    }

    OtherProgram other;
    uint32_t editor = 0;
    uint32_t player = 0;
    std::unique_ptr<CDownloadProgressDlg> window;
    uint32_t self = 0;
    pid_t tamburo = 0;
    std::vector<pid_t> started;
    std::unique_ptr<QMessageBox> box;
    std::atomic<int> answer{-1};
};

const char* Name(Opening opening) {
    static const char* const names[] = {"DynamicWindow", "DynamicWindowReused", "PlainWindow",
                                        "FreshTamburo",  "PlayTamburo",         "LateTamburo",
                                        "MessageBox"};
    return names[static_cast<int>(opening)];
}

std::string OpeningName(const ::testing::TestParamInfo<Opening>& opening) {
    return Name(opening.param);
}

// Under the tests' own window manager, at each point. ---------------------------------------

class SwitchAtAPointTest : public UserWinsTest,
                           public ::testing::WithParamInterface<std::tuple<Opening, At>> {};

TEST_P(SwitchAtAPointTest, WithoutAWindowManagerOfTheDisplaysTheUserWins) {
    ASSERT_FALSE(ormidon::WindowManagerRuns()) << "the display has a window manager";
    const auto [opening, point] = GetParam();
    TestWindowManager manager;
    ASSERT_NO_FATAL_FAILURE(ShowSheetUnder(manager));
    editor = other.NewWindow("Editor", true);
    ASSERT_TRUE(WaitFor([&] { return display.Active() == editor; }));
    ASSERT_NO_FATAL_FAILURE(Prepare(opening));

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
            to = other.NewUnmappedWindow("Launched", true);
            manager.MapAfterNextShow(to);
            break;
    }
    ASSERT_NO_FATAL_FAILURE(Open(opening));
    ASSERT_TRUE(WaitFor([&] { return manager.Fired(point) == 1; })) << "the point never came";
    const uint32_t opened = Opened(opening);
    ASSERT_NE(opened, 0u) << "the window never opened";
    const auto describe = [&] {
        return display.Describe() + "; the sheet " + std::to_string(sheetWindow) + ", the window " +
               std::to_string(opened) + ", switched to " + std::to_string(to);
    };
    // Once the program, Tamburo and the window manager took what came.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(display.SyncWithProgram());
        if (tamburo > 0) {
            ASSERT_TRUE(SyncWithPlayer(player != 0 ? player : opened));
        }
        ASSERT_TRUE(manager.Sync());
    }
    EXPECT_TRUE(InFront(to)) << describe();
    ASSERT_NO_FATAL_FAILURE(TypeThere());
    ASSERT_TRUE(manager.Sync());
    EXPECT_TRUE(InFront(to)) << describe();
    ExpectNothingTyped(opening);
    // Nothing asked while away but with a time from before the switch, refused.
    const uint32_t switched = manager.LastSwitchTime();
    for (const auto& request : manager.RequestsSinceTheSwitch()) {
        if (request.window == to) continue;
        EXPECT_TRUE(request.what == "_NET_ACTIVE_WINDOW" || request.what == "WM_CHANGE_STATE")
            << request.what << " for " << request.window << " while away; " << describe();
        if (request.what != "_NET_ACTIVE_WINDOW") continue;
        EXPECT_FALSE(request.granted) << "the keyboard for " << request.window;
        EXPECT_LT(request.time, switched)
            << "a request for " << request.window << " stamped after the switch";
    }
    ASSERT_NO_FATAL_FAILURE(
        ExpectBack(opening, opened, point == At::NextCreation || point == At::NextMapRequest));
}

std::string PointName(const ::testing::TestParamInfo<std::tuple<Opening, At>>& info) {
    static const char* const points[] = {"AtCreation", "AtMapRequest", "AfterARequest",
                                         "ProgramLaunchedAfterTheShow"};
    const auto [opening, point] = info.param;
    return std::string(Name(opening)) + points[static_cast<int>(point)];
}

// Every opening at every point, but between two requests where none is made: Tamburo started
// by PLAY and the message box take the keyboard as they are mapped and ask nothing.
std::vector<std::tuple<Opening, At>> Points() {
    std::vector<std::tuple<Opening, At>> all;
    for (const Opening opening :
         {Opening::DynamicWindow, Opening::DynamicWindowReused, Opening::PlainWindow,
          Opening::FreshTamburo, Opening::PlayTamburo, Opening::LateTamburo, Opening::MessageBox})
        for (const At point :
             {At::NextCreation, At::NextMapRequest, At::AfterNextRequest, At::AfterNextShow})
            if (!((opening == Opening::PlayTamburo || opening == Opening::MessageBox) &&
                  point == At::AfterNextRequest))
                all.emplace_back(opening, point);
    return all;
}

INSTANTIATE_TEST_SUITE_P(Point, SwitchAtAPointTest, ::testing::ValuesIn(Points()), PointName);

// Under openbox and metacity, a real click at the creation. ---------------------------------

// A click of the user's on `at`, made through XTest on a connection of its own at the creation
// of the next top-level window (not one of a pixel, which a program keeps for itself). A window
// of this program's: as Qt creates it, and this program goes on once the window manager took
// the click (named `taken` active), so that the switch comes at the creation however busy the
// machine is. Another program's: a thread of its own clicks as the display tells of the
// creation; it ends (request, wake, join) when this goes.
class ClickAtCreation : public QObject {
  public:
    ClickAtCreation(QPoint at, uint32_t taken, bool ours)
        : m_connection(xcb_connect(nullptr, nullptr), &xcb_disconnect), m_at(at), m_taken(taken) {
        if (xcb_connection_has_error(m_connection.get()) != 0 || ::pipe(m_wake) != 0) return;
        const xcb_screen_t* screen =
            xcb_setup_roots_iterator(xcb_get_setup(m_connection.get())).data;
        m_root = screen->root;
        const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection.get(), m_root, XCB_CW_EVENT_MASK, &events);
        m_active = Atom("_NET_ACTIVE_WINDOW");
        // The time before the click: a request of the program's stamped later than this is one
        // the user's switch came before.
        m_before = ServerTime();
        if (ours) {
            QCoreApplication::instance()->installEventFilter(this);
            m_ready = true;
        } else {
            m_thread = std::thread([this] { Run(); });
        }
    }
    ~ClickAtCreation() override {
        if (m_thread.joinable()) {
            m_stop = true;
            const char byte = 0;
            [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
            m_thread.join();
        }
        for (const int end : m_wake)
            if (end >= 0) ::close(end);
    }
    ClickAtCreation(const ClickAtCreation&) = delete;
    ClickAtCreation& operator=(const ClickAtCreation&) = delete;

    bool Ready() const { return m_ready || m_thread.joinable(); }
    bool Clicked() const { return m_clicked; }
    // The window manager took the click before this program went on (a window of its own).
    bool Taken() const { return m_wasTaken; }
    // The display's time just before the click was armed.
    uint32_t Before() const { return m_before; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_clicked && event->type() == QEvent::PlatformSurface && watched->isWindowType() &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated) {
            const auto* window = static_cast<QWindow*>(watched);
            if (window->isTopLevel() && window->type() != Qt::Popup &&
                window->type() != Qt::ToolTip) {
                Click();
                m_wasTaken = WaitUntilTaken();
                m_clicked = true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection.get(),
            xcb_intern_atom(m_connection.get(), 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }
    uint32_t Active() {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection.get(),
            xcb_get_property(m_connection.get(), 0, m_root, m_active, XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        uint32_t active = 0;
        if (reply != nullptr && xcb_get_property_value_length(reply) >= 4)
            active = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return active;
    }
    // Bounded: a window manager that never takes it fails the test, which names it.
    bool WaitUntilTaken() {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kDisplayBoundMs);
        while (std::chrono::steady_clock::now() < end) {
            if (Active() == m_taken) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    void Click() {
        xcb_connection_t* connection = m_connection.get();
        xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root,
                            static_cast<int16_t>(m_at.x()), static_cast<int16_t>(m_at.y()), 0);
        xcb_test_fake_input(connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection);
    }
    // The display's time: a change of a property of the root, as this connection sees it.
    uint32_t ServerTime() {
        xcb_connection_t* connection = m_connection.get();
        const xcb_window_t probe = xcb_generate_id(connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, m_root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, probe, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, 1, "x");
        xcb_flush(connection);
        uint32_t time = 0;
        while (time == 0) {
            xcb_generic_event_t* event = xcb_wait_for_event(connection);
            if (event == nullptr) break;
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<xcb_property_notify_event_t*>(event)->window == probe)
                time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
            std::free(event);
        }
        xcb_destroy_window(connection, probe);
        xcb_flush(connection);
        return time;
    }
    void Run() {
        xcb_connection_t* connection = m_connection.get();
        const int fd = xcb_get_file_descriptor(connection);
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kDisplayBoundMs);
        while (!m_stop && std::chrono::steady_clock::now() < end) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                const bool created = (event->response_type & 0x7f) == XCB_CREATE_NOTIFY && [&] {
                    const auto* create = reinterpret_cast<xcb_create_notify_event_t*>(event);
                    return create->parent == m_root && create->override_redirect == 0 &&
                           create->width > 1 && create->height > 1;
                }();
                std::free(event);
                if (!created) continue;
                Click();
                m_clicked = true;
                return;
            }
            if (xcb_connection_has_error(connection) != 0) return;
            pollfd waits[] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            ::poll(waits, 2, 100);
        }
    }

    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> m_connection;
    QPoint m_at;
    uint32_t m_taken = 0;
    xcb_window_t m_root = 0;
    xcb_atom_t m_active = XCB_ATOM_NONE;
    bool m_ready = false;
    bool m_wasTaken = false;
    uint32_t m_before = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_clicked{false};
    std::thread m_thread;
};

class SwitchByAClickTest : public UserWinsTest, public ::testing::WithParamInterface<Opening> {
  protected:
    void TearDown() override {
        // The window manager found no owner it could not take (metacity says so in its log):
        // a window that waits for the user names none.
        const std::string written = wmLog.WrittenSince();
        EXPECT_EQ(written.find("Invalid WM_TRANSIENT_FOR"), std::string::npos) << written;
        UserWinsTest::TearDown();
    }
    // A point of the other program's window that no window of this program or Tamburo's
    // covers: where the user clicks.
    std::optional<QPoint> PointOfTheOther() const {
        const auto editorFrame = ormidon::FrameOfWindow(editor);
        if (!editorFrame) return std::nullopt;
        std::vector<QRect> ours;
        for (const uint32_t window : display.Stacking())
            if (window != editor && display.Viewable(window))
                if (const auto frame = ormidon::FrameOfWindow(window)) ours.push_back(frame->frame);
        const QRect area = editorFrame->frame.marginsRemoved(editorFrame->borders);
        for (int y = area.bottom() - 10; y > area.top(); y -= 40)
            for (int x = area.right() - 10; x > area.left(); x -= 40) {
                const QPoint at(x, y);
                if (std::none_of(ours.begin(), ours.end(),
                                 [&](const QRect& frame) { return frame.contains(at); }))
                    return at;
            }
        return std::nullopt;
    }

    WindowManagerLog wmLog;
};

TEST_P(SwitchByAClickTest, WithAWindowManagerAClickAtTheCreationWins) {
    const Opening opening = GetParam();
    ASSERT_NO_FATAL_FAILURE(ShowSheetBesideAnotherProgram(other, editor));
    // A program the user works in: its toolkit stamps each press.
    other.StampPresses(editor);
    ASSERT_NO_FATAL_FAILURE(Prepare(opening));
    const std::optional<QPoint> at = PointOfTheOther();
    ASSERT_TRUE(at) << "nowhere to click on the other program: " << display.Describe();
    other.WatchRoot();
    uint32_t before = 0;
    {
        // Tamburo's windows are its own process's.
        const bool ours = opening == Opening::DynamicWindow ||
                          opening == Opening::DynamicWindowReused ||
                          opening == Opening::PlainWindow || opening == Opening::MessageBox;
        ClickAtCreation click(*at, editor, ours);
        ASSERT_TRUE(click.Ready());
        before = click.Before();
        ASSERT_NO_FATAL_FAILURE(Open(opening));
        ASSERT_TRUE(WaitFor([&] { return click.Clicked(); })) << "no window was created";
        if (ours) {
            ASSERT_TRUE(click.Taken())
                << display.WindowManagerName() << " never took the click: " << display.Describe();
        }
    }
    // What was asked for the keyboard, and when (the click came at `before` or later).
    const auto asked = [&] {
        std::string text;
        for (const uint32_t window : display.Stacking())
            for (const auto& request : other.Requests(window, display.Atom("_NET_ACTIVE_WINDOW")))
                text += "; the keyboard for " + std::to_string(window) + " asked at " +
                        std::to_string(request.data.data32[1]);
        return text + "; the click after " + std::to_string(before);
    };
    ASSERT_TRUE(WaitFor([&] { return display.Active() == editor; }))
        << display.WindowManagerName() << ": " << display.Describe() << asked();
    const uint32_t opened = Opened(opening);
    ASSERT_NE(opened, 0u) << "the window never opened";
    const auto describe = [&] {
        return display.WindowManagerName() + ": " + display.Describe() + "; the sheet " +
               std::to_string(sheetWindow) + ", the window " + std::to_string(opened) +
               ", the other " + std::to_string(editor) + asked();
    };
    const auto settle = [&] {
        ASSERT_TRUE(display.SyncWithProgram());
        if (tamburo > 0) {
            ASSERT_TRUE(SyncWithPlayer(player != 0 ? player : opened));
        }
        WaitForTheWindowManager();
    };
    ASSERT_NO_FATAL_FAILURE(settle());
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_TRUE(InFront(editor)) << describe();
    ASSERT_NO_FATAL_FAILURE(TypeThere());
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_TRUE(InFront(editor)) << describe();
    ExpectNothingTyped(opening);
    // No request of the program's or Tamburo's for the stacking, and none for the keyboard
    // stamped after the click came.
    for (const uint32_t window : display.Stacking()) {
        if (window == editor) continue;
        EXPECT_TRUE(other.Requests(window, display.Atom("_NET_RESTACK_WINDOW")).empty())
            << "a restack of " << window << "; " << describe();
        for (const auto& request : other.Requests(window, display.Atom("_NET_ACTIVE_WINDOW")))
            EXPECT_LT(request.data.data32[1], before)
                << "the keyboard for " << window << " asked at " << request.data.data32[1] << "; "
                << describe();
    }
    ASSERT_NO_FATAL_FAILURE(ExpectBack(opening, opened, true));
}

INSTANTIATE_TEST_SUITE_P(Opening, SwitchByAClickTest,
                         ::testing::Values(Opening::DynamicWindow, Opening::DynamicWindowReused,
                                           Opening::PlainWindow, Opening::FreshTamburo,
                                           Opening::PlayTamburo, Opening::LateTamburo,
                                           Opening::MessageBox),
                         OpeningName);

// A program the user launches right after the window showed, under openbox and metacity:
// it comes over the windows of this program and Tamburo's with the keyboard, and stays there.
// Nothing of theirs is stacked but against their own windows, and the keyboard is asked for
// none of them with a time after the launch.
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
    for (const uint32_t window : display.Stacking()) {
        if (window == launched || window == editor) continue;
        for (const auto& request : other.Requests(window, display.Atom("_NET_RESTACK_WINDOW"))) {
            const uint32_t sibling = request.data.data32[1];
            EXPECT_TRUE(sibling != 0 && sibling != launched && sibling != editor)
                << "a restack of " << window << " against " << sibling << "; " << describe();
        }
        for (const auto& request : other.Requests(window, display.Atom("_NET_ACTIVE_WINDOW")))
            EXPECT_LT(request.data.data32[1], launchedAt)
                << "the keyboard for " << window << " asked at " << request.data.data32[1] << "; "
                << describe();
    }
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
