// What the program reads of the window manager and asks of it about other programs' windows,
// on a real X display (tests/scripts/display_program_test.sh starts it, with a window manager
// and without one): whose a window is when it names another computer, a window that is shown
// nowhere, the mark of a window that asks for attention, and the watch of a window's changes.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QObject>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../support/DisplayGuard.h"
#include "../../support/OtherProgram.h"
#include "../../support/XDisplay.h"
#include "platform/window/ClientMachine.h"
#include "platform/window/WindowListWatch.h"
#include "platform/window/WindowManager.h"
#include "platform/window/testing/WindowTesting.h"

namespace ormidon::test {
namespace {

class WindowManagerOnDisplayTest : public ormidon::testing::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        guard.Start(modalBound);
        ASSERT_TRUE(display.Open()) << "not an X display: QT_QPA_PLATFORM=xcb and DISPLAY";
        ASSERT_TRUE(other.Connected());
    }

    // `window`'s attributes as this program's connection has them; null when it is not there.
    XReply<xcb_get_window_attributes_reply_t> Attributes(uint32_t window) const {
        return {xcb_get_window_attributes_reply(
                    display.Connection(), xcb_get_window_attributes(display.Connection(), window),
                    nullptr),
                &std::free};
    }
    // The events this program's connection takes from `window`.
    uint32_t EventsTaken(uint32_t window) const {
        const auto attributes = Attributes(window);
        return attributes ? attributes->your_event_mask : 0;
    }
    bool Viewable(uint32_t window) const {
        const auto attributes = Attributes(window);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    // A window of the other program, once the window manager shows it (without one: mapped).
    uint32_t ShownWindow(const char* title, bool screenSized = false) {
        const uint32_t window = other.NewWindow(title, screenSized);
        const bool managed = ormidon::WindowManagerRuns();
        EXPECT_TRUE(
            WaitFor([&] { return (!managed || display.Managed(window)) && Viewable(window); }));
        return window;
    }

    DisplayGuard guard;
    XDisplay display;
    OtherProgram other;
};

// A window of another program that gives this process's number: this process's only when it
// names this computer, or none. With a window manager the window is listed and active, without
// one it has the focus.
void WindowsOfAnotherComputerAreNotThisProcess(XDisplay& display, OtherProgram& other,
                                               const std::function<uint32_t()>& newWindow) {
    const bool managed = ormidon::WindowManagerRuns();
    const std::string host = ormidon::ThisHostName();
    ASSERT_FALSE(host.empty());
    const auto pid = static_cast<uint32_t>(::getpid());
    const struct {
        const char* name;
        std::optional<std::string> machine;  // nothing: no WM_CLIENT_MACHINE
        bool ours;
        uint8_t format = 8;
    } cases[] = {
        {"no computer named", std::nullopt, true},
        {"this computer", host, true},
        {"this computer with a terminating zero", host + std::string(1, '\0'), true},
        {"another computer", "elsewhere.invalid", false},
        {"this computer's name and more", host + ".elsewhere.invalid", false},
        {"a part of this computer's name", host.substr(0, host.size() - 1), false},
        {"a name longer than any", host + std::string(400, 'x'), false},
        {"not a text", "abcdefgh", false, 32},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const uint32_t window = newWindow();
        other.SetPid(window, pid);
        if (test.machine)
            other.SetProperty(window, "WM_CLIENT_MACHINE", XCB_ATOM_STRING, test.format,
                              static_cast<uint32_t>(test.machine->size() * 8 / test.format),
                              test.machine->data());
        if (managed) {
            display.ActivateAsUser(window);
            ASSERT_TRUE(WaitFor([&] { return display.Active() == window; }));
        } else {
            xcb_set_input_focus(display.Connection(), XCB_INPUT_FOCUS_NONE, window,
                                XCB_CURRENT_TIME);
        }
        ASSERT_TRUE(display.SyncWithProgram());
        EXPECT_EQ(ormidon::IsManagedWindowOf(window, pid), managed && test.ours);
        EXPECT_EQ(ormidon::IsShownWindowOf(window, pid), managed && test.ours);
        const std::optional<ormidon::KeyboardHolder> holder = ormidon::KeyboardHolderNow();
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->window, window);
        EXPECT_EQ(holder->pid, test.ours ? pid : 0);
        other.Destroy(window);
    }
}

TEST_F(WindowManagerOnDisplayTest, WithAWindowManagerAWindowOfAnotherComputerIsNotThisProcess) {
    ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
    WindowsOfAnotherComputerAreNotThisProcess(display, other,
                                              [&] { return ShownWindow("Elsewhere"); });
}

TEST_F(WindowManagerOnDisplayTest, WithoutAWindowManagerAWindowOfAnotherComputerIsNotThisProcess) {
    ASSERT_FALSE(ormidon::WindowManagerRuns()) << "the display has a window manager";
    WindowsOfAnotherComputerAreNotThisProcess(display, other,
                                              [&] { return ShownWindow("Elsewhere"); });
}

TEST_F(WindowManagerOnDisplayTest, WithAWindowManagerAWindowShownNowhereIsTold) {
    ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
    const uint32_t window = ShownWindow("Minimised");
    EXPECT_FALSE(ormidon::IsMinimisedOrWithdrawn(window));

    // Minimised and restored as the user does it, then withdrawn by its program.
    display.MinimiseAsUser(window);
    ASSERT_TRUE(WaitFor([&] { return display.Iconic(window); }));
    EXPECT_TRUE(ormidon::IsMinimisedOrWithdrawn(window));
    display.RestoreAsUser(window);
    ASSERT_TRUE(WaitFor([&] { return Viewable(window) && !display.Iconic(window); }));
    EXPECT_FALSE(ormidon::IsMinimisedOrWithdrawn(window));
    other.Unmap(window);
    ASSERT_TRUE(WaitFor([&] { return !display.Managed(window); }));
    EXPECT_TRUE(ormidon::IsMinimisedOrWithdrawn(window));
    // Shown again: the window manager takes it on anew.
    other.Map(window);
    ASSERT_TRUE(WaitFor([&] { return display.Managed(window) && Viewable(window); }));
    EXPECT_FALSE(ormidon::IsMinimisedOrWithdrawn(window));

    other.Destroy(window);
    ASSERT_TRUE(WaitFor([&] { return !display.Managed(window); }));
    for (const uint64_t id : {uint64_t{window}, uint64_t{0}, uint64_t{1} << 32 | window}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(ormidon::IsMinimisedOrWithdrawn(id));
    }
}

TEST_F(WindowManagerOnDisplayTest, WithAWindowManagerTheMarkOfAttentionIsTakenOff) {
    ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
    // Covered: a window manager may mark only a window that something covers.
    const uint32_t window = ShownWindow("Asks for attention");
    const uint32_t cover = ShownWindow("Cover", true);
    ASSERT_TRUE(WaitFor([&] { return display.Above(cover, window); }));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        other.AddState(window, "_NET_WM_STATE_DEMANDS_ATTENTION");
        ASSERT_TRUE(
            WaitFor([&] { return display.HasState(window, "_NET_WM_STATE_DEMANDS_ATTENTION"); }));
        EXPECT_TRUE(ormidon::ClearDemandsAttention(window));
        EXPECT_TRUE(
            WaitFor([&] { return !display.HasState(window, "_NET_WM_STATE_DEMANDS_ATTENTION"); }));
        // Nothing else of its state, nor where it stands, changed.
        EXPECT_TRUE(display.Above(cover, window));
        EXPECT_NE(display.Active(), window);
    }
    EXPECT_FALSE(ormidon::ClearDemandsAttention(0));
    EXPECT_FALSE(ormidon::ClearDemandsAttention(uint64_t{1} << 32 | window));
}

TEST_F(WindowManagerOnDisplayTest, WithAWindowManagerTheKeyboardIsAskedForWithATime) {
    ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
    const uint32_t window = ShownWindow("Given the keyboard");
    // This program's window took the keyboard since the last event Qt had from the display:
    // a request at the time of that event, or of the user's last press, comes too early.
    QWidget ours;
    ours.show();
    const auto self = static_cast<uint32_t>(ours.winId());
    ASSERT_TRUE(WaitFor([&] { return display.Managed(self); }));
    // The user's switch: a window manager may keep a program's own request from taking the
    // keyboard from the window the user chose last.
    display.ActivateAsUser(self);
    ASSERT_TRUE(WaitFor([&] { return display.Active() == self && ours.isActiveWindow(); }));

    other.WatchRoot();
    ASSERT_TRUE(ormidon::GiveKeyboardTo(window));
    EXPECT_TRUE(WaitFor([&] { return display.Active() == window; }));
    const auto requests = other.Requests(window, display.Atom("_NET_ACTIVE_WINDOW"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].data.data32[1], uint32_t{XCB_CURRENT_TIME});
    EXPECT_FALSE(ormidon::GiveKeyboardTo(0));
}

// Records what each Changed told.
struct Changes : QObject {
    explicit Changes(ormidon::WindowListWatch& watch) {
        QObject::connect(&watch, &ormidon::WindowListWatch::Changed, this,
                         [this](int what) { told.push_back(what); });
    }
    // Every flag that was told, over all of them.
    int All() const {
        int all = 0;
        for (const int what : told) all |= what;
        return all;
    }
    std::vector<int> told;
};

TEST_F(WindowManagerOnDisplayTest, WithAWindowManagerTheWatchGivesBackTheEventsItTook) {
    const uint32_t window = ShownWindow("Watched");
    const uint32_t next = ShownWindow("Watched next");
    // This connection took a window's property changes before any watch.
    const uint32_t before = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(display.Connection(), window, XCB_CW_EVENT_MASK, &before);
    ASSERT_EQ(EventsTaken(window), before);
    const uint32_t watched = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    const uint32_t watching = before | watched;

    // However the watch of the window stops.
    using Stop = void (*)(std::unique_ptr<ormidon::WindowListWatch>&, uint32_t);
    const struct {
        const char* name;
        Stop stop;
    } cases[] = {
        {"a watch of another window", [](auto& watch, uint32_t another) { watch->Watch(another); }},
        {"a watch of none", [](auto& watch, uint32_t) { watch->Watch(0); }},
        {"Unwatch", [](auto& watch, uint32_t) { watch->Unwatch(); }},
        {"the watch's end", [](auto& watch, uint32_t) { watch.reset(); }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto watch = std::make_unique<ormidon::WindowListWatch>();
        watch->Watch(window);
        EXPECT_EQ(EventsTaken(window), watching);
        test.stop(watch, next);
        EXPECT_EQ(EventsTaken(window), before);
        watch.reset();
        EXPECT_EQ(EventsTaken(next), 0u);
    }

    // Two watches of one window: the events stay taken until the last stops, and the one
    // left still tells of the window's moves.
    auto first = std::make_unique<ormidon::WindowListWatch>();
    ormidon::WindowListWatch second;
    Changes changes(second);
    first->Watch(next);
    second.Watch(next);
    first.reset();
    EXPECT_EQ(EventsTaken(next), watched);
    display.MoveAsUser(next, {200, 150});
    EXPECT_TRUE(
        WaitFor([&] { return (changes.All() & ormidon::WindowListWatch::kWatchedMoved) != 0; }));
    second.Unwatch();
    EXPECT_EQ(EventsTaken(next), 0u);
}

TEST_F(WindowManagerOnDisplayTest, WithAWindowManagerTheWatchTellsWhatChanged) {
    using Watch = ormidon::WindowListWatch;
    const uint32_t window = ShownWindow("Watched");
    Watch watch;
    Changes changes(watch);
    watch.Watch(window);

    // What another program or the window manager does, and what is told of it.
    const uint32_t pid = 4242;
    uint32_t added = 0;
    const struct {
        const char* name;
        std::function<void()> act;
        int told;
    } cases[] = {
        {"a move",
         [&] {
             display.MoveAsUser(window, {300, 200});
         },
         Watch::kWatchedMoved},
        {"a property", [&] { other.SetPid(window, pid); }, Watch::kWatchedProperty},
        {"a new window", [&] { added = other.NewWindow("Added"); }, Watch::kWindowList},
        {"another window active",
         [&] {
             ASSERT_TRUE(WaitFor([&] { return display.Managed(added); }));
             display.ActivateAsUser(display.Active() == window ? added : window);
         },
         Watch::kActiveWindow},
        {"a restack",
         [&] {
             const bool addedOnTop = display.Above(added, window);
             display.LowerAsUser(addedOnTop ? added : window, addedOnTop ? window : added);
         },
         Watch::kStacking},
        {"an unmap", [&] { other.Unmap(window); }, Watch::kWatchedMapped},
        {"a map", [&] { other.Map(window); }, Watch::kWatchedMapped},
        {"the window's end", [&] { other.Destroy(window); }, Watch::kWatchedMapped},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        changes.told.clear();
        test.act();
        EXPECT_TRUE(WaitFor([&] { return (changes.All() & test.told) != 0; }));
    }

    // The events that came together are told once, with all that they changed.
    const auto property = [](uint32_t of, uint32_t atom) {
        xcb_property_notify_event_t event{};
        event.response_type = XCB_PROPERTY_NOTIFY;
        event.window = of;
        event.atom = atom;
        return event;
    };
    const uint32_t watched = ShownWindow("Watched again");
    watch.Watch(watched);
    ASSERT_TRUE(display.SyncWithProgram());
    changes.told.clear();
    xcb_property_notify_event_t events[] = {
        property(display.Root(), display.Atom("_NET_CLIENT_LIST")),
        property(watched, XCB_ATOM_WM_NAME),
        property(display.Root(), display.Atom("_NET_ACTIVE_WINDOW")),
    };
    for (auto& event : events) watch.nativeEventFilter("xcb_generic_event_t", &event, nullptr);
    const int all = Watch::kWindowList | Watch::kWatchedProperty | Watch::kActiveWindow;
    ASSERT_TRUE(WaitFor([&] { return !changes.told.empty(); }));
    EXPECT_EQ(changes.told.front() & all, all);
}

}  // namespace
}  // namespace ormidon::test
