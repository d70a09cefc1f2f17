// What the program reads of the window manager and asks of it about other programs' windows,
// on a real X display (tests/scripts/display_program_test.sh starts it, with a window manager
// and without one): whose a window is when it names another computer, a window that is shown
// nowhere, the mark of a window that asks for attention, and the watch of a window's changes.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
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
#include "../../support/TestWindowManager.h"
#include "../../support/XDisplay.h"
#include "platform/UserTime.h"
#include "platform/window/ClientMachine.h"
#include "platform/window/UserActs.h"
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

// A window that names this process as the one it works with is the partner's only when it is
// of a program this one started: any client can write a number.
TEST_F(WindowManagerOnDisplayTest, WithAWindowManagerOnlyAProgramThisOneStartedNamesItsPartner) {
    ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
    ormidon::UserActs* acts = ormidon::UserActs::Instance();
    ASSERT_NE(acts, nullptr);
    // A process of this computer that this one did not start (it need not run).
    const auto stranger = static_cast<uint32_t>(::getpid()) + 100000;
    const uint32_t window = ShownWindow("Names this process");
    other.SetPid(window, stranger);
    const uint32_t named[3] = {0, 0, static_cast<uint32_t>(::getpid())};
    other.SetProperty(window, "_ORMIDON_USER_ACTS", XCB_ATOM_CARDINAL, 32, 3, named);
    ASSERT_TRUE(display.SyncWithProgram());
    bool partner = true;
    EXPECT_FALSE(acts->OursOrPartners(window, &partner));
    EXPECT_FALSE(partner);
    // Once this program started it, it is.
    ormidon::NoteStartedProgram(stranger);
    EXPECT_TRUE(acts->OursOrPartners(window, &partner));
    EXPECT_TRUE(partner);
    other.Destroy(window);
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
    // Once the program took the switch (the user's time it notes comes with it).
    ASSERT_TRUE(display.SyncWithProgram());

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

// The tests' own window manager, on the display that openbox left: it keeps programs from
// taking the keyboard from the user by time, minimises, and makes the user's switch at the
// point a test chooses. This program's windows are plain widgets, which Qt stamps with the
// time of its last event from the display.
class OwnWindowManagerOnDisplayTest : public WindowManagerOnDisplayTest {
  protected:
    // Requests to the window manager as this program makes them, with values of the test's.
    struct Asking : XDisplay {
        using XDisplay::ToWindowManager;
    };

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WindowManagerOnDisplayTest::SetUp());
        ASSERT_FALSE(ormidon::WindowManagerRuns()) << "the display has a window manager";
        manager = std::make_unique<TestWindowManager>();
        ASSERT_TRUE(manager->Running()) << "the display is another window manager's";
        ASSERT_TRUE(WaitFor([] { return ormidon::WindowManagerRuns(); }));
        ASSERT_TRUE(asking.Open());
        // Qt took what the window manager supports (a window for the user's time).
        ASSERT_TRUE(display.SyncWithProgram());
    }

    // A top-level widget of this program's, not shown yet.
    std::unique_ptr<QWidget> Widget(const char* title) {
        auto widget = std::make_unique<QWidget>();
        widget->setWindowTitle(title);
        widget->resize(240, 160);
        return widget;
    }
    static uint32_t Id(const QWidget& widget) { return static_cast<uint32_t>(widget.winId()); }
    // The user's time that `window`'s program stamped it with, where _NET_WM_USER_TIME_WINDOW
    // says; nothing without.
    std::optional<uint32_t> Stamped(uint32_t window) const {
        const auto named = display.Values(window, "_NET_WM_USER_TIME_WINDOW", XCB_ATOM_WINDOW);
        const auto time = display.Values(named.empty() ? window : named[0], "_NET_WM_USER_TIME",
                                         XCB_ATOM_CARDINAL);
        if (time.empty()) return std::nullopt;
        return time[0];
    }
    // True when `lower` stands just beneath `upper` in the window manager's stacking.
    bool JustBeneath(uint32_t lower, uint32_t upper) const {
        const auto order = display.Stacking();
        const auto at = std::find(order.begin(), order.end(), lower);
        return at != order.end() && at + 1 != order.end() && *(at + 1) == upper;
    }
    // The user's switch to `window`, seen by this program.
    // The user's switch to `window`; to one of this program's, as the user makes it there (a
    // task bar's request), which this program takes for the user's act also where the window
    // has the keyboard already.
    void SwitchTo(uint32_t window) {
        ASSERT_TRUE(manager->SwitchAsUser(window));
        ASSERT_TRUE(WaitFor([&] { return display.Active() == window; }));
        if (ormidon::IsOwnTopLevel(window)) display.ActivateAsUser(window);
        ASSERT_TRUE(display.SyncWithProgram());
    }

    std::unique_ptr<TestWindowManager> manager;
    Asking asking;
};

// A program's request for the keyboard, weighed by its time against the user's last switch
// (or a later press in the window with the keyboard): one that is late, or without a time, is
// refused and marks the window instead; a pager's, the user's own, is always granted.
TEST_F(OwnWindowManagerOnDisplayTest,
       WithoutAWindowManagerOfTheDisplaysAStaleRequestForTheKeyboardIsRefused) {
    // A window of a program that asks as this test asks (this program's own windows come up
    // by its rule, which asks too).
    const uint32_t self = ShownWindow("Asks for the keyboard");
    const uint32_t editor = ShownWindow("Editor");
    ASSERT_TRUE(WaitFor([&] { return display.Managed(self) && Viewable(self); }));

    enum class When { None, BeforeTheSwitch, AtTheSwitch };
    enum class Press { None, Since, StampedAhead };
    const struct {
        const char* name;
        uint32_t source;
        When when;
        Press press;
        bool granted;
    } cases[] = {
        {"an application's without a time", 1, When::None, Press::None, false},
        {"an application's before the switch", 1, When::BeforeTheSwitch, Press::None, false},
        {"an application's at the switch", 1, When::AtTheSwitch, Press::None, true},
        {"an application's at the switch, before a press since", 1, When::AtTheSwitch, Press::Since,
         false},
        {"an application's at the switch, a press stamped ahead of its time", 1, When::AtTheSwitch,
         Press::StampedAhead, true},
        {"a pager's before the switch", 2, When::BeforeTheSwitch, Press::None, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_NO_FATAL_FAILURE(SwitchTo(editor));
        const uint32_t switched = manager->LastSwitchTime();
        ASSERT_NE(switched, 0u);
        ASSERT_EQ(manager->UserTime(), switched);
        if (test.press != Press::None) {
            // The other program stamps a press in its window, as a toolkit does.
            uint32_t pressed = 0;
            ASSERT_TRUE(WaitFor([&] { return (pressed = display.ServerTime()) > switched; }));
            if (test.press == Press::StampedAhead) pressed += 3'600'000;
            other.NoteUserTime(editor, pressed);
            ASSERT_TRUE(manager->Sync());
            EXPECT_EQ(manager->UserTime(), test.press == Press::Since ? pressed : switched);
        }
        const uint32_t time = test.when == When::None              ? 0
                              : test.when == When::BeforeTheSwitch ? switched - 1
                                                                   : switched;
        asking.ToWindowManager(self, "_NET_ACTIVE_WINDOW", {test.source, time});
        ASSERT_TRUE(asking.SyncWithWindowManager());

        const auto requests = manager->Requests();
        ASSERT_FALSE(requests.empty());
        const auto& request = requests.back();
        EXPECT_EQ(request.window, self);
        EXPECT_EQ(request.what, "_NET_ACTIVE_WINDOW");
        EXPECT_EQ(request.source, test.source);
        EXPECT_EQ(request.time, time);
        EXPECT_EQ(request.granted, test.granted);
        const uint32_t keyboard = test.granted ? self : editor;
        const uint32_t beneath = test.granted ? editor : self;
        EXPECT_TRUE(WaitFor([&] {
            return display.Active() == keyboard && display.Above(keyboard, beneath) &&
                   display.HasState(self, "_NET_WM_STATE_DEMANDS_ATTENTION") != test.granted;
        })) << "active "
            << display.Active() << ", ours " << self << ", the editor " << editor;
    }
}

// A window that its program stamped with no time of the user's, or with a time before the
// user's last switch, opens without the keyboard just beneath the window that has it; one
// stamped since, or not at all, takes the keyboard on top.
TEST_F(OwnWindowManagerOnDisplayTest,
       WithoutAWindowManagerOfTheDisplaysANewWindowOfAnOldTimeOpensBeneath) {
    const uint32_t editor = ShownWindow("Editor");
    // The other program's window, stamped with a time of the switch's `switched`.
    const auto stamped = [&](std::function<std::optional<uint32_t>(uint32_t)> time) {
        return [&, time](uint32_t switched) {
            const uint32_t window = other.NewUnmappedWindow("Opened");
            if (const auto at = time(switched)) other.NoteUserTime(window, *at);
            other.Map(window);
            return window;
        };
    };
    // The same with the time kept apart, as Qt keeps it (this program's own windows open by
    // its rule, minimised while the user is elsewhere).
    const auto apart = [&](uint32_t before) {
        return [&, before](uint32_t switched) {
            const uint32_t window = other.NewUnmappedWindow("Opened");
            other.NoteUserTimeApart(window, switched - before);
            other.Map(window);
            return window;
        };
    };
    const struct {
        const char* name;
        std::function<uint32_t(uint32_t)> open;
        bool keyboard;
    } cases[] = {
        {"stamped with no time", stamped([](uint32_t) { return std::nullopt; }), true},
        {"stamped 0", stamped([](uint32_t) { return 0u; }), false},
        {"stamped before the switch", stamped([](uint32_t at) { return at - 1; }), false},
        {"stamped at the switch", stamped([](uint32_t at) { return at; }), true},
        {"stamped apart before the switch", apart(1), false},
        {"stamped apart at the switch", apart(0), true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_NO_FATAL_FAILURE(SwitchTo(editor));
        const uint32_t window = test.open(manager->LastSwitchTime());
        ASSERT_TRUE(WaitFor([&] { return display.Managed(window) && Viewable(window); }));
        if (test.keyboard)
            EXPECT_TRUE(WaitFor(
                [&] { return display.Active() == window && display.Above(window, editor); }));
        else
            EXPECT_TRUE(
                WaitFor([&] { return display.Active() == editor && JustBeneath(window, editor); }));
    }
}

// A window mapped minimised stays unmapped, listed, iconic and hidden until it is shown
// again. The user's minimise of a window takes its transients along, and leaves the
// keyboard with nobody; the way back (a switch, its program's map) brings them all back.
TEST_F(OwnWindowManagerOnDisplayTest,
       WithoutAWindowManagerOfTheDisplaysMinimisedWindowsStayHidden) {
    const auto hidden = [&](uint32_t window) {
        return display.Managed(window) && !Viewable(window) && display.Iconic(window) &&
               display.HasState(window, "_NET_WM_STATE_HIDDEN");
    };
    const auto shown = [&](uint32_t window) {
        return display.Managed(window) && Viewable(window) && !display.Iconic(window) &&
               !display.HasState(window, "_NET_WM_STATE_HIDDEN");
    };
    {
        SCOPED_TRACE("mapped minimised");
        const auto ours = Widget("Minimised");
        ours->showMinimized();
        const uint32_t self = Id(*ours);
        ASSERT_TRUE(WaitFor([&] { return hidden(self); }));
        const auto order = display.Stacking();
        EXPECT_NE(std::find(order.begin(), order.end(), self), order.end());
        EXPECT_NE(display.Active(), self);
        ours->showNormal();
        EXPECT_TRUE(WaitFor([&] { return shown(self); }));
    }

    // A window, its transient, the transient's transient, and a window of its own.
    const auto transientFor = [&](uint32_t owner) {
        const uint32_t window = other.NewUnmappedWindow("Transient");
        other.SetProperty(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW, 32, 1, &owner);
        other.Map(window);
        return window;
    };
    const uint32_t main = ShownWindow("Main");
    const uint32_t dialog = transientFor(main);
    const uint32_t inner = transientFor(dialog);
    const uint32_t apart = ShownWindow("Apart");
    ASSERT_TRUE(WaitFor([&] { return shown(dialog) && shown(inner); }));
    const struct {
        const char* name;
        std::function<void()> back;
    } ways[] = {
        {"a switch to it", [&] { display.RestoreAsUser(main); }},
        {"its program's map", [&] { other.Map(main); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_NO_FATAL_FAILURE(SwitchTo(main));
        display.MinimiseAsUser(main);
        EXPECT_TRUE(WaitFor([&] {
            return hidden(main) && hidden(dialog) && hidden(inner) && display.Active() == 0;
        }));
        EXPECT_TRUE(shown(apart));
        way.back();
        EXPECT_TRUE(WaitFor([&] {
            return shown(main) && shown(dialog) && shown(inner) && display.Active() == main;
        }));
    }
}

// The user's switch to another program's window made at each point a test can choose: it
// comes before a program's window is created or mapped (which then opens beneath it, with a
// time before the switch), right after a request of the program's, or as a program the user
// launched right after a window is shown. Each point comes once: the same again later is the
// program's alone. The user starts in a window of this program.
TEST_F(OwnWindowManagerOnDisplayTest,
       WithoutAWindowManagerOfTheDisplaysTheUsersSwitchComesAtItsPoint) {
    using At = TestWindowManager::At;
    const uint32_t editor = ShownWindow("Editor");
    const auto home = Widget("Home");
    home->show();
    ASSERT_TRUE(WaitFor([&] { return display.Managed(Id(*home)); }));
    // A window of a program that stamps it with the time it took before it made it, as one
    // that opens a window for a press of the user's does (this program's own windows open by
    // its rule, which reads where the user is as they map).
    OtherProgram opening;
    ASSERT_TRUE(opening.Connected());
    // Each case opens its window in two steps: made ready, then opened (its id returned).
    using Opened = uint32_t;
    std::vector<std::unique_ptr<QWidget>> widgets;
    const auto stampedBefore = [&](bool created) {
        return [&, created]() {
            const uint32_t before = display.ServerTime();
            const uint32_t window = created ? 0 : opening.NewUnmappedWindow("Opened");
            return std::function<Opened()>([&, before, window]() {
                const uint32_t made = window != 0 ? window : opening.NewUnmappedWindow("Opened");
                opening.NoteUserTimeApart(made, before);
                opening.Map(made);
                return made;
            });
        };
    };
    const auto ours = [&](bool asked) {
        return [&, asked]() {
            widgets.push_back(Widget("Ours"));
            QWidget* widget = widgets.back().get();
            if (asked) {
                widget->show();
                EXPECT_TRUE(WaitFor([&] { return display.Managed(Id(*widget)); }));
                EXPECT_NO_FATAL_FAILURE(SwitchTo(editor));
            }
            return std::function<Opened()>([widget, asked]() {
                if (asked)
                    widget->activateWindow();
                else
                    widget->show();
                return Id(*widget);
            });
        };
    };
    const struct {
        const char* name;
        At point;
        std::function<std::function<Opened()>()> prepare;
        bool beneath;  // the window opens beneath the window switched to
    } cases[] = {
        {"at the window's creation", At::NextCreation, stampedBefore(true), true},
        {"at the window's map request", At::NextMapRequest, stampedBefore(false), true},
        {"after a request for the keyboard", At::AfterNextRequest, ours(true), false},
        {"as a program launched after a show", At::AfterNextShow, ours(false), false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_NO_FATAL_FAILURE(SwitchTo(Id(*home)));
        const std::function<Opened()> act = test.prepare();
        ASSERT_TRUE(display.SyncWithProgram());
        const std::size_t asked = manager->Requests().size();
        uint32_t to = editor;
        if (test.point == At::NextCreation) manager->SwitchAtNextCreation(editor);
        if (test.point == At::NextMapRequest) manager->SwitchAtNextMapRequest(editor);
        if (test.point == At::AfterNextRequest) manager->SwitchAfterNextRequest(editor);
        if (test.point == At::AfterNextShow) {
            to = other.NewUnmappedWindow("Launched");
            manager->MapAfterNextShow(to);
        }
        EXPECT_TRUE(manager->Pending(test.point));
        const uint32_t self = act();
        ASSERT_TRUE(WaitFor([&] { return manager->Fired(test.point) == 1; }));
        EXPECT_FALSE(manager->Pending(test.point));
        ASSERT_TRUE(WaitFor([&] { return display.Managed(self) && Viewable(self); }));
        EXPECT_TRUE(WaitFor([&] {
            return display.Active() == to && display.Above(to, self) && Viewable(to);
        })) << "active "
            << display.Active() << ", the window " << self << ", switched to " << to;
        if (test.beneath) {
            EXPECT_TRUE(JustBeneath(self, to));
            const auto stamped = Stamped(self);
            ASSERT_TRUE(stamped);
            EXPECT_LT(*stamped, manager->LastSwitchTime());
        }
        if (test.point == At::AfterNextRequest) {
            // The request itself was answered first.
            const auto requests = manager->Requests();
            ASSERT_GT(requests.size(), asked);
            EXPECT_EQ(requests[asked].window, self);
            EXPECT_EQ(requests[asked].what, "_NET_ACTIVE_WINDOW");
            EXPECT_TRUE(requests[asked].granted);
        }
        if (test.beneath) opening.Destroy(self);

        // The same again: the window manager's alone.
        ASSERT_NO_FATAL_FAILURE(SwitchTo(Id(*home)));
        const std::function<Opened()> again = test.prepare();
        ASSERT_TRUE(display.SyncWithProgram());
        const uint32_t second = again();
        EXPECT_TRUE(WaitFor([&] { return display.Active() == second; }));
        ASSERT_TRUE(manager->Sync());
        EXPECT_EQ(manager->Fired(test.point), 1);
        if (test.beneath) opening.Destroy(second);
        if (to != editor) other.Destroy(to);
    }
}

}  // namespace
}  // namespace ormidon::test
