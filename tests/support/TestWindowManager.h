#pragma once
// A small window manager of the display tests' own, for a display that has none: it frames
// nothing, maps what asks to be mapped, keeps the lists and the active window that this
// program reads (_NET_SUPPORTING_WM_CHECK, _NET_CLIENT_LIST, _NET_CLIENT_LIST_STACKING,
// _NET_ACTIVE_WINDOW), and answers a program's move of a chosen window as a window manager
// may: granted, refused (the old place told again by a synthetic ConfigureNotify, ICCCM
// 4.1.5) or put elsewhere.
//
// It keeps a program from taking the keyboard from the user by one of two rules, chosen as it
// is made. By default it weighs by time: it keeps the time of the user's last switch, refuses
// a program's request for the keyboard that is older (marking the window as asking for
// attention instead), and maps a window that its program stamped with an older time (or 0)
// without the keyboard, beneath the window that has it. Or it grants: every program's request
// for the keyboard is granted whatever its time, and a new window takes the keyboard as it is
// mapped whatever its time when the window that has the keyboard stamps none
// (_NET_WM_USER_TIME) at all; the keyboard of a window that goes (minimised, hidden, closed)
// falls back to the window that had it before. It minimises (a window mapped iconic,
// WM_CHANGE_STATE, with its transients) and shows again.
//
// A test can make the user's own switch to another program's window at a chosen point of a
// program's work: as a top-level window is created, as a window asks to be mapped, right after
// a request for the keyboard or the stacking, or as a program the user launched right after a
// window is shown. At its point the switch is a press of the user's: the window manager moves
// the pointer onto a part of that window that nothing covers and presses the button there
// through XTest (the display sees a real press, as from a hand), then gives the window the
// keyboard and raises it, as on a click, before it takes the next event and without waiting
// for any program. From the press on it keeps what programs ask (AskedSinceThePress): the
// requests above and every map, with the display's time as it took each. And as it gives a new
// window the keyboard at its map, the user can type on there, keys meant for the program the
// user was in.
//
// It runs on a thread of its own with a connection of its own; it ends (request, wake, join)
// when it goes, and leaves the windows where they are, the minimised ones mapped again.
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "XDisplay.h"

namespace ormidon::test {

class TestWindowManager {
  public:
    enum class MoveAnswer { Grant, Refuse, Elsewhere };
    // The points at which a switch of the user's can be armed (see the Switch... calls).
    enum class At { NextCreation, NextMapRequest, AfterNextRequest, AfterNextShow };
    // How it weighs a program's wish for the keyboard (see above).
    enum class Rule { WeighsTimes, Grants };

    // Takes the display on; Running() tells whether it could (not when another window
    // manager runs).
    explicit TestWindowManager(Rule rule = Rule::WeighsTimes) : m_rule(rule) {
        if (::pipe(m_wake) != 0) return;
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection) != 0) return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // Substructure notify also brings the creation of every top-level window.
        const uint32_t events =
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_generic_error_t* error = xcb_request_check(
            m_connection,
            xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &events));
        if (error != nullptr) {
            std::free(error);
            return;
        }
        TakeOn();
        m_running = true;
        m_thread = std::thread([this] { Run(); });
    }
    ~TestWindowManager() {
        if (m_thread.joinable()) {
            m_stop = true;
            Wake();
            m_thread.join();
        }
        for (xcb_generic_event_t* event : m_pending) std::free(event);
        if (m_connection != nullptr) {
            if (m_running) LetGo();
            xcb_disconnect(m_connection);
        }
        for (const int end : m_wake)
            if (end >= 0) ::close(end);
    }
    TestWindowManager(const TestWindowManager&) = delete;
    TestWindowManager& operator=(const TestWindowManager&) = delete;

    bool Running() const { return m_running; }

    // How a program's move of `window` is answered once it is mapped; (`x`, `y`): where a
    // move put elsewhere goes, whatever was asked.
    void AnswerMovesOf(uint32_t window, MoveAnswer answer, int x = 0, int y = 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers[window] = {answer, x, y};
    }
    // From now on a window is given the keyboard through the pointer: the focus goes to the
    // window under the pointer (PointerRoot), and the pointer to the window's middle, as a
    // window manager whose focus follows the pointer does. The window's program is told of the
    // focus only as one that came with the pointer.
    void GiveKeyboardThroughThePointer() { m_throughPointer = true; }
    // From now on, when the window with the keyboard goes (closes, is withdrawn or minimised),
    // the keyboard goes on to `window` by itself, but only as the next request for the
    // keyboard comes in, which it then refuses as older than that hand-over: as a window
    // manager whose own hand-over falls between a program's reading of the time and its
    // request.
    void HandKeyboardOnLateTo(uint32_t window) { m_handOnLateTo = window; }
    // What a program asked of the window manager about `window`: a restack (a configure
    // request with a stacking), _NET_ACTIVE_WINDOW, _NET_RESTACK_WINDOW or WM_CHANGE_STATE;
    // or _NET_WM_STATE for the mark of attention (kept apart: StateRequests); or, among those
    // after a press only, a "map".
    struct Request {
        uint32_t window = 0;
        std::string what;
        // Who asked, the first value of a message: 1 an application, 2 a pager for the user
        // (WM_CHANGE_STATE: the state asked, 3 iconic; _NET_WM_STATE: its fourth value, whose
        // first is the action). 0 for a restack.
        uint32_t source = 0;
        // The time that _NET_ACTIVE_WINDOW carries; 0 for the others.
        uint32_t time = 0;
        // The window named to stack against: _NET_RESTACK_WINDOW's, a restack's; 0 for none.
        uint32_t sibling = 0;
        // _NET_WM_STATE's action: 0 remove, 1 add, 2 toggle.
        uint32_t action = 0;
        // True when _NET_ACTIVE_WINDOW gave the window the keyboard.
        bool granted = false;
        // A map whose WM_HINTS ask for the window to be shown minimised.
        bool iconic = false;
        // A map that its program decided on before it saw the press: what it read of the
        // user's acts, written on the window before the map (_ORMIDON_USER_ACTS), was written
        // before the press, or shows no act elsewhere since.
        bool decidedBefore = false;
        // The display's time as the window manager took it (after a press only; else 0).
        uint32_t handled = 0;
    };
    // A press of the user's that the window manager made: where, on which window, and the
    // display's times right before it and once the server had taken it.
    struct Press {
        uint32_t window = 0;
        int16_t x = 0;
        int16_t y = 0;
        uint32_t before = 0;
        uint32_t time = 0;
    };
    // Every request for the keyboard, the stacking or a minimise since the window manager
    // took the display on, oldest first.
    std::vector<Request> Requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    // The requests since the last switch the window manager made as the user, oldest first:
    // those a program made while the user was elsewhere.
    std::vector<Request> RequestsSinceTheSwitch() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return {m_requests.begin() +
                    static_cast<std::ptrdiff_t>(std::min(m_requestsAtSwitch, m_requests.size())),
                m_requests.end()};
    }
    // What programs asked since the last press of the user's that the window manager made,
    // oldest first: the requests of Requests() and of StateRequests(), and every map. What
    // came before the server took the press is not among them, the request or map at whose
    // point it was made included.
    std::vector<Request> AskedSinceThePress() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sincePress;
    }
    // The last press of the user's the window manager made; none before the first.
    std::optional<Press> LastPress() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_press;
    }
    // Every request to add, remove or toggle the mark of attention, oldest first: apart from
    // the others, as a program may ask for attention while the user is away.
    std::vector<Request> StateRequests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stateRequests;
    }
    // The moves that `window`'s program asked for since it was mapped.
    int MovesAskedOf(uint32_t window) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_moves.find(window);
        return found == m_moves.end() ? 0 : found->second;
    }
    // A move of `window` to (`x`, `y`) as the user makes it with the window manager.
    bool MoveAsUser(uint32_t window, int x, int y) {
        return Do([this, window, x, y] {
            const uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
            xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                                 values);
        });
    }
    // Waits until the window manager took every event that the server had for it when it was
    // asked: what a program sent before its own round trip to the server is answered. False
    // when it did not within the bound.
    bool Sync() {
        return Do([this] {
            std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection),
                                                nullptr));
            HandleEvents();
        });
    }

    // The user's time, by which the window manager weighs a program's request for the
    // keyboard: of the last switch, a pager's request, or a later press stamped in the window
    // with the keyboard (0: none yet). It never goes back.
    uint32_t UserTime() const { return m_userTime; }
    // The display's time of the last switch that the window manager made as the user (the
    // calls below); 0 before the first.
    uint32_t LastSwitchTime() const { return m_lastSwitch; }

    // The user's switch to `to` (a window the window manager keeps, shown again when it is
    // minimised): the window manager takes the display's time now, later than any time
    // stamped before, as the user's time, gives `to` the keyboard and raises it, all before
    // it takes the next event. Made now; false when it was not done within the bound.
    bool SwitchAsUser(uint32_t to) {
        return Do([this, to] { SwitchNow(to); });
    }
    // The user's click on `to` now, and the switch to it that answers the click. False when
    // it was not done within the bound, or no part of `to` shows.
    bool PressAsUser(uint32_t to) {
        bool pressed = false;
        return Do([this, to, &pressed] { pressed = PressAndSwitch(to); }) && pressed;
    }
    // The user's click on `to` and the switch, made once, as the window manager reads the
    // creation of the next top-level window of a program (not override-redirect, larger than
    // 1 x 1), before anything that comes after it.
    void SwitchAtNextCreation(uint32_t to) { Arm(At::NextCreation, to); }
    // The same, made once, as the next window other than `to` asks to be mapped: first the
    // click and the switch, then the map, so the window's stamped time is older than the
    // switch.
    void SwitchAtNextMapRequest(uint32_t to) { Arm(At::NextMapRequest, to); }
    // The same, made once, right after the window manager answered the next request of a
    // program for the keyboard or the stacking (_NET_ACTIVE_WINDOW, _NET_RESTACK_WINDOW, a
    // configure request with a stacking) about a window other than `to`: between two requests
    // of a program that makes several.
    void SwitchAfterNextRequest(uint32_t to) { Arm(At::AfterNextRequest, to); }
    // Once, right after the window manager showed a window other than `other` for its program
    // (mapped not iconic, or shown again from minimised): `other`, a window that another
    // program created unmapped, is mapped as a program the user just launched, and the user
    // clicks it (the keyboard, on top).
    void MapAfterNextShow(uint32_t other) { Arm(At::AfterNextShow, other); }
    // Once, as the window manager next gives a window the keyboard on its own as it maps it
    // (its program asked for nothing: weighing, a window stamped no older than the user's
    // time; granting, any window while the one with the keyboard stamps no time), the user
    // goes on typing `keysyms` there right after, before the window manager takes the next
    // event: each key pressed and released through XTest, as one who types on in the program
    // they were in and has not seen the new window yet. TypedAtAMap() counts the keys typed.
    void TypeAtNextMapFocus(std::vector<uint32_t> keysyms) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_typeAtMap = std::move(keysyms);
    }
    int TypedAtAMap() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_typedAtMap;
    }
    // True while the switch armed at `point` waits for its moment.
    bool Pending(At point) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_armed[Index(point)].pending;
    }
    // How many times a switch armed at `point` was made (counted once it is done).
    int Fired(At point) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_armed[Index(point)].fired;
    }
    // How many of those found no part of their window showing and switched without a press.
    int Unpressed() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_unpressed;
    }

  private:
    struct Answer {
        MoveAnswer answer = MoveAnswer::Grant;
        int x = 0;
        int y = 0;
    };
    // What the window manager keeps of a window it took on.
    struct Client {
        bool iconic = false;
        // The window whose minimise took this one (a transient) along; none when on its own.
        xcb_window_t hiddenWith = XCB_NONE;
        // The unmaps the window manager itself made, whose UnmapNotify lets nothing go.
        int ownUnmaps = 0;
        // Where its program stamps the time of the user's last input (_NET_WM_USER_TIME_WINDOW).
        xcb_window_t userTimeWindow = XCB_NONE;
        std::vector<uint32_t> states;  // _NET_WM_STATE
    };
    struct Armed {
        uint32_t window = XCB_NONE;
        bool pending = false;
        int fired = 0;
    };
    // What a program wrote on its window of the user's acts as it read them, last: whether it
    // was written before the last press, and the act elsewhere it knew of.
    struct Decision {
        bool seen = false;
        bool beforePress = false;
        uint32_t elsewhere = 0;
    };

    static constexpr uint32_t kNormalState = 1;
    static constexpr uint32_t kIconicState = 3;
    static constexpr uint32_t kFromApplication = 1;
    static constexpr uint32_t kFromPager = 2;
    static constexpr auto kBound = std::chrono::seconds(20);

    // Runs `work` on the window manager's thread and waits for it, within a bound.
    bool Do(std::function<void()> work) {
        if (!m_running) return false;
        std::unique_lock<std::mutex> lock(m_mutex);
        const uint64_t mine = ++m_asked;
        m_work.push_back(std::move(work));
        lock.unlock();
        Wake();
        lock.lock();
        return m_done.wait_for(lock, kBound, [&] { return m_finished >= mine; });
    }
    void Wake() {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
    }

    static std::size_t Index(At point) { return static_cast<std::size_t>(point); }
    void Arm(At point, uint32_t window) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_armed[Index(point)].window = window;
        m_armed[Index(point)].pending = true;
    }
    // The window of the switch armed at `point`, taken (once) when the event is about another
    // window; none when nothing waits there.
    xcb_window_t TakeArmed(At point, xcb_window_t about) {
        std::lock_guard<std::mutex> lock(m_mutex);
        Armed& armed = m_armed[Index(point)];
        if (!armed.pending || armed.window == about) return XCB_NONE;
        armed.pending = false;
        return armed.window;
    }
    void CountFired(At point) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_armed[Index(point)].fired;
    }

    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }
    void SetWindows(xcb_window_t window, xcb_atom_t property, const std::vector<uint32_t>& ids) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_WINDOW,
                            32, static_cast<uint32_t>(ids.size()), ids.data());
    }
    // Up to `count` 32-bit values of `window`'s `property` of `type` (empty when it has none).
    std::vector<uint32_t> Values(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                 uint32_t count) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, count),
            nullptr);
        std::vector<uint32_t> values;
        if (reply != nullptr && reply->format == 32) {
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

    // The check window, what is supported, and the windows already mapped.
    void TakeOn() {
        m_check = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_check, m_root, -100, -100, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t check = Atom("_NET_SUPPORTING_WM_CHECK");
        SetWindows(m_check, check, {m_check});
        const char name[] = "Ormidon test";
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_check, Atom("_NET_WM_NAME"),
                            Atom("UTF8_STRING"), 8, sizeof name - 1, name);
        // The display's time is read from the changes of a property of the check window.
        const uint32_t changes = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_check, XCB_CW_EVENT_MASK, &changes);
        m_timeMark = Atom("ORMIDON_TEST_WM_TIME");
        m_published = Atom("_ORMIDON_USER_ACTS");
        m_active = Atom("_NET_ACTIVE_WINDOW");
        m_clientList = Atom("_NET_CLIENT_LIST");
        m_stacking = Atom("_NET_CLIENT_LIST_STACKING");
        m_restack = Atom("_NET_RESTACK_WINDOW");
        m_frameExtents = Atom("_NET_FRAME_EXTENTS");
        m_requestExtents = Atom("_NET_REQUEST_FRAME_EXTENTS");
        m_moveResize = Atom("_NET_MOVERESIZE_WINDOW");
        m_wmState = Atom("WM_STATE");
        m_userTimeAtom = Atom("_NET_WM_USER_TIME");
        m_userTimeWindowAtom = Atom("_NET_WM_USER_TIME_WINDOW");
        m_changeState = Atom("WM_CHANGE_STATE");
        m_state = Atom("_NET_WM_STATE");
        m_hidden = Atom("_NET_WM_STATE_HIDDEN");
        m_attention = Atom("_NET_WM_STATE_DEMANDS_ATTENTION");
        const xcb_query_extension_reply_t* xtest =
            xcb_get_extension_data(m_connection, &xcb_test_id);
        m_xtest = xtest != nullptr && xtest->present != 0;
        const uint32_t supported[] = {
            check,          m_active,         m_clientList, m_stacking,     m_restack,
            m_frameExtents, m_requestExtents, m_moveResize, m_userTimeAtom, m_userTimeWindowAtom,
            m_state,        m_hidden,         m_attention};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, Atom("_NET_SUPPORTED"),
                            XCB_ATOM_ATOM, 32, std::size(supported), supported);
        // The windows mapped before: taken on as they are.
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (tree != nullptr) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                    m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
                if (attributes != nullptr && !attributes->override_redirect &&
                    attributes->map_state == XCB_MAP_STATE_VIEWABLE && children[i] != m_check)
                    Manage(children[i], kNormalState);
                std::free(attributes);
            }
            std::free(tree);
        }
        SetWindows(m_root, check, {m_check});
        SetActive(XCB_NONE);
        xcb_flush(m_connection);
    }
    // What the window manager said goes with it; the windows stay, the minimised ones mapped
    // again, as window managers leave them.
    void LetGo() {
        for (const auto& [window, client] : m_info) {
            if (!client.iconic) continue;
            xcb_map_window(m_connection, window);
            SetWmState(window, kNormalState);
        }
        for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_ACTIVE_WINDOW",
                                 "_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"})
            xcb_delete_property(m_connection, m_root, Atom(name));
        xcb_destroy_window(m_connection, m_check);
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    void Run() {
        const int fd = xcb_get_file_descriptor(m_connection);
        while (!m_stop) {
            HandleEvents();
            RunWork();
            xcb_flush(m_connection);
            if (xcb_connection_has_error(m_connection) != 0) break;
            // Events that a reply brought in, or that waited while the time was taken, are
            // taken before the wait.
            if (xcb_generic_event_t* queued = xcb_poll_for_queued_event(m_connection)) {
                m_pending.push_back(queued);
                continue;
            }
            if (!m_pending.empty()) continue;
            pollfd waits[] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            ::poll(waits, 2, -1);
            if ((waits[1].revents & POLLIN) != 0) {
                char bytes[64];
                [[maybe_unused]] const ssize_t got = ::read(m_wake[0], bytes, sizeof bytes);
            }
        }
        // Asked work is finished all the same: nobody waits for it past the stop.
        RunWork();
    }
    void RunWork() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_work.empty()) {
            std::function<void()> work = std::move(m_work.front());
            m_work.pop_front();
            lock.unlock();
            if (!m_stop) work();
            xcb_flush(m_connection);
            lock.lock();
            ++m_finished;
            m_done.notify_all();
        }
    }
    // Every event there is, in the order the server sent them: first those that came while
    // the time was taken.
    void HandleEvents() {
        while (!m_stop) {
            xcb_generic_event_t* event = nullptr;
            if (!m_pending.empty()) {
                event = m_pending.front();
                m_pending.pop_front();
            } else {
                event = xcb_poll_for_event(m_connection);
            }
            if (event == nullptr) return;
            // What the server sent before it took the last press came before it.
            if (m_beforePress > 0) {
                --m_beforePress;
                m_afterPress = false;
            } else {
                m_afterPress = m_press.has_value();
            }
            Handle(event);
            std::free(event);
        }
    }

    // The display's time now: the time the server gives a change of a property of the check
    // window. The events that come meanwhile wait, in order, until the event being handled
    // is done. 0 when the change was not seen within the bound.
    xcb_timestamp_t TakeTime() {
        const uint32_t mark = ++m_timeMarks;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_check, m_timeMark,
                            XCB_ATOM_CARDINAL, 32, 1, &mark);
        xcb_flush(m_connection);
        const int fd = xcb_get_file_descriptor(m_connection);
        const auto end = std::chrono::steady_clock::now() + kBound;
        while (!m_stop && xcb_connection_has_error(m_connection) == 0 &&
               std::chrono::steady_clock::now() < end) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                    property->window == m_check && property->atom == m_timeMark) {
                    const xcb_timestamp_t time = property->time;
                    std::free(event);
                    return time;
                }
                m_pending.push_back(event);
            }
            pollfd wait{fd, POLLIN, 0};
            ::poll(&wait, 1, 100);
        }
        return XCB_CURRENT_TIME;
    }
    // A time of the display later than its time as this is called: later than every time a
    // program stamped before.
    xcb_timestamp_t TakeLaterTime() {
        const xcb_timestamp_t now = TakeTime();
        xcb_timestamp_t later = now;
        while (now != XCB_CURRENT_TIME && later == now) later = TakeTime();
        return later;
    }
    // A time of the user's, kept when it is later than the one kept.
    void NoteUserTime(uint32_t time) {
        if (time > m_userTime) m_userTime = time;
    }
    // The user's switch to `to`, at a time of the display's own.
    void SwitchNow(xcb_window_t to) {
        const xcb_timestamp_t time = TakeLaterTime();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requestsAtSwitch = m_requests.size();
        }
        m_lastSwitch = time;
        NoteUserTime(time);
        Activate(to);
    }
    // The user's click on `to` and the switch that answers it; without a press when no part
    // of `to` shows (false then).
    bool PressAndSwitch(xcb_window_t to) {
        const bool pressed = PressOn(to);
        if (!pressed) {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_unpressed;
        }
        SwitchNow(to);
        return pressed;
    }
    // A press and release of the first button on a point of `to` that no window above it
    // covers, through XTest, as a hand makes it: every program sees it (the X Input
    // extension's raw presses), the window it lands on gets it. From then on what programs ask
    // is kept: the events the server sent before it took the press (its time is read right
    // after) came before it, the one being handled included.
    bool PressOn(xcb_window_t to) {
        if (!m_xtest) return false;
        const std::optional<std::pair<int16_t, int16_t>> point = UncoveredPoint(to);
        if (!point) return false;
        const auto [x, y] = *point;
        const xcb_timestamp_t before = TakeTime();
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, x, y, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
        const xcb_timestamp_t time = TakeTime();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_press = Press{.window = to, .x = x, .y = y, .before = before, .time = time};
            m_sincePress.clear();
        }
        m_beforePress = m_pending.size();
        m_afterPress = false;
        return true;
    }
    // A point of `to` (on the screen) that no mapped window above it covers; none when it is
    // covered all over or not mapped. Looked for from the bottom right, where programs seldom
    // put their windows.
    std::optional<std::pair<int16_t, int16_t>> UncoveredPoint(xcb_window_t to) {
        xcb_get_geometry_reply_t target{};
        if (!Geometry(to, target)) return std::nullopt;
        std::vector<std::array<int, 4>> above;
        bool found = false;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (tree == nullptr) return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            if (children[i] == to) {
                found = true;
                continue;
            }
            if (!found) continue;
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
            const bool viewable =
                attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            xcb_get_geometry_reply_t geometry{};
            if (viewable && Geometry(children[i], geometry)) {
                const int border = 2 * geometry.border_width;
                above.push_back({geometry.x, geometry.y, geometry.x + geometry.width + border,
                                 geometry.y + geometry.height + border});
            }
        }
        std::free(tree);
        if (!found) return std::nullopt;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const int left = std::max<int>(target.x, 0);
        const int top = std::max<int>(target.y, 0);
        const int right = std::min<int>(target.x + target.width, screen->width_in_pixels);
        const int bottom = std::min<int>(target.y + target.height, screen->height_in_pixels);
        for (int y = bottom - 10; y > top; y -= 20)
            for (int x = right - 10; x > left; x -= 20)
                if (std::none_of(above.begin(), above.end(), [&](const std::array<int, 4>& r) {
                        return x >= r[0] && x < r[2] && y >= r[1] && y < r[3];
                    }))
                    return std::pair{static_cast<int16_t>(x), static_cast<int16_t>(y)};
        return std::nullopt;
    }

    bool IsClient(xcb_window_t window) const {
        return std::find(m_clients.begin(), m_clients.end(), window) != m_clients.end();
    }
    bool Iconic(xcb_window_t window) const {
        const auto found = m_info.find(window);
        return found != m_info.end() && found->second.iconic;
    }
    // Takes `window` on in WM_STATE `state` (normal or iconic; an iconic one stays unmapped).
    void Manage(xcb_window_t window, uint32_t state) {
        if (IsClient(window)) return;
        m_clients.push_back(window);
        const uint32_t events = XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &events);
        Client& client = m_info[window];
        client.states = Values(window, m_state, XCB_ATOM_ATOM, 64);
        WatchUserTime(window);
        SetWmState(window, state);
        if (state == kIconicState) {
            client.iconic = true;
            SetState(window, m_hidden, true);
        }
        const uint32_t none[4] = {};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_frameExtents,
                            XCB_ATOM_CARDINAL, 32, 4, none);
        ListClients();
    }
    void Forget(xcb_window_t window) {
        if (!IsClient(window)) return;
        m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), window), m_clients.end());
        m_info.erase(window);
        if (m_activeWindow == window) {
            SetActive(XCB_NONE);
            m_handOnPending = m_handOnLateTo.load();
            if (m_rule == Rule::Grants && m_handOnPending == XCB_NONE) FallBack();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_moves.erase(window);
        }
        ListClients();
    }
    void ListClients() {
        SetWindows(m_root, m_clientList, m_clients);
        std::vector<uint32_t> stacking;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (tree != nullptr) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
                if (IsClient(children[i])) stacking.push_back(children[i]);
            std::free(tree);
        }
        SetWindows(m_root, m_stacking, stacking);
    }
    void SetActive(xcb_window_t window) {
        m_activeWindow = window;
        SetWindows(m_root, m_active, {window});
        if (window == XCB_NONE) return;
        std::erase(m_focusHistory, window);
        m_focusHistory.push_back(window);
    }
    // Granting: the keyboard of a window that went falls back to the window that had it
    // before (shown, not minimised), as such a window manager hands it on.
    void FallBack() {
        std::erase_if(m_focusHistory, [this](xcb_window_t window) { return !IsClient(window); });
        for (auto window = m_focusHistory.rbegin(); window != m_focusHistory.rend(); ++window)
            if (*window != m_activeWindow && !Iconic(*window)) {
                const xcb_window_t to = *window;
                Focus(to);
                SetActive(to);
                return;
            }
    }
    void SetWmState(xcb_window_t window, uint32_t state) {
        const uint32_t values[] = {state, XCB_NONE};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_wmState, m_wmState, 32,
                            2, values);
    }
    // Adds `state` to the window's _NET_WM_STATE or takes it off.
    void SetState(xcb_window_t window, xcb_atom_t state, bool on) {
        const auto found = m_info.find(window);
        if (found == m_info.end()) return;
        std::vector<uint32_t>& states = found->second.states;
        const bool has = std::find(states.begin(), states.end(), state) != states.end();
        if (has == on) return;
        if (on)
            states.push_back(state);
        else
            states.erase(std::remove(states.begin(), states.end(), state), states.end());
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(states.size()), states.data());
    }
    bool HasState(xcb_window_t window, xcb_atom_t state) const {
        const auto found = m_info.find(window);
        return found != m_info.end() &&
               std::find(found->second.states.begin(), found->second.states.end(), state) !=
                   found->second.states.end();
    }
    // Sets the display's focus, and notes the request: a focus event that came of an earlier
    // change is stale by then.
    void Focus(xcb_window_t window) {
        m_focusSequence = xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window,
                                              XCB_CURRENT_TIME)
                              .sequence;
    }
    // Gives `window` the keyboard and raises it, shown again when it is minimised; its mark of
    // attention goes, as it has what it asked for.
    void Activate(xcb_window_t window) {
        if (!IsClient(window)) return;
        Show(window);
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_get_geometry_reply_t geometry{};
        if (m_throughPointer && Geometry(window, geometry)) {
            xcb_warp_pointer(m_connection, XCB_NONE, window, 0, 0, 0, 0,
                             static_cast<int16_t>(geometry.width / 2),
                             static_cast<int16_t>(geometry.height / 2));
            Focus(XCB_INPUT_FOCUS_POINTER_ROOT);
        } else {
            Focus(window);
        }
        SetActive(window);
        SetState(window, m_attention, false);
        ListClients();
    }
    // A program's request for the keyboard that came too late: nothing changes but the mark of
    // attention of its window (not of the one that has the keyboard).
    void Refuse(xcb_window_t window) {
        if (IsClient(window) && window != m_activeWindow) SetState(window, m_attention, true);
    }

    // Minimises `window` and its transients (recursively): unmapped by the window manager,
    // WM_STATE iconic, _NET_WM_STATE_HIDDEN. When one of them had the keyboard, nobody has it
    // (the focus goes back to the pointer's root) until the user's next switch.
    void Minimise(xcb_window_t window) {
        if (!IsClient(window)) return;
        std::vector<xcb_window_t> taken = {window};
        for (std::size_t i = 0; i < taken.size(); ++i)
            for (const xcb_window_t client : m_clients)
                if (std::find(taken.begin(), taken.end(), client) == taken.end() &&
                    TransientFor(client) == taken[i])
                    taken.push_back(client);
        bool hadKeyboard = false;
        for (const xcb_window_t hidden : taken) {
            Client& client = m_info[hidden];
            // One minimised before stays so, on its own.
            if (client.iconic) continue;
            client.iconic = true;
            client.hiddenWith = hidden == window ? XCB_NONE : window;
            ++client.ownUnmaps;
            xcb_unmap_window(m_connection, hidden);
            SetWmState(hidden, kIconicState);
            SetState(hidden, m_hidden, true);
            hadKeyboard = hadKeyboard || hidden == m_activeWindow;
        }
        if (hadKeyboard) {
            Focus(XCB_INPUT_FOCUS_POINTER_ROOT);
            SetActive(XCB_NONE);
            m_handOnPending = m_handOnLateTo.load();
            if (m_rule == Rule::Grants && m_handOnPending == XCB_NONE) FallBack();
        }
        ListClients();
    }
    // Shows a minimised `window` again, with the transients its minimise took along.
    void Show(xcb_window_t window) {
        const auto found = m_info.find(window);
        if (found == m_info.end() || !found->second.iconic) return;
        found->second.iconic = false;
        found->second.hiddenWith = XCB_NONE;
        xcb_map_window(m_connection, window);
        SetWmState(window, kNormalState);
        SetState(window, m_hidden, false);
        for (auto& [transient, client] : m_info)
            if (client.hiddenWith == window) Show(transient);
    }
    xcb_window_t TransientFor(xcb_window_t window) {
        const auto values = Values(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1);
        return values.empty() ? XCB_NONE : values[0];
    }
    // True when the window asks to be mapped minimised (WM_HINTS: the state hint, iconic).
    bool StartsIconic(xcb_window_t window) {
        constexpr uint32_t kStateHint = 1U << 1;
        const auto hints = Values(window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 9);
        return hints.size() >= 3 && (hints[0] & kStateHint) != 0 && hints[2] == kIconicState;
    }

    // Watches where `window`'s program stamps the user's time, when that is a window of its
    // own (_NET_WM_USER_TIME_WINDOW), for the changes.
    void WatchUserTime(xcb_window_t window) {
        const auto named = Values(window, m_userTimeWindowAtom, XCB_ATOM_WINDOW, 1);
        const xcb_window_t stamped = named.empty() ? XCB_NONE : named[0];
        m_info[window].userTimeWindow = stamped;
        if (stamped == XCB_NONE || stamped == window) return;
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, stamped, XCB_CW_EVENT_MASK, &events);
    }
    // The time of the user's last input that `window`'s program stamped it with: on the
    // window that _NET_WM_USER_TIME_WINDOW names, else on the window itself; nothing without.
    std::optional<uint32_t> StampedUserTime(xcb_window_t window) {
        const auto found = m_info.find(window);
        const xcb_window_t named = found != m_info.end() ? found->second.userTimeWindow : XCB_NONE;
        for (const xcb_window_t stamped : {named, window}) {
            if (stamped == XCB_NONE) continue;
            const auto time = Values(stamped, m_userTimeAtom, XCB_ATOM_CARDINAL, 1);
            if (!time.empty()) return time[0];
        }
        return std::nullopt;
    }
    // The client whose user's time `window` holds (itself, or its user time window).
    xcb_window_t ClientStamping(xcb_window_t window) const {
        if (IsClient(window)) return window;
        for (const auto& [client, info] : m_info)
            if (info.userTimeWindow == window) return client;
        return XCB_NONE;
    }

    // A program's map of `window`, shown as its hints and its stamped time say.
    void MapAsked(xcb_window_t window) {
        if (Iconic(window)) {
            Show(window);
        } else if (IsClient(window)) {
            return;
        } else if (StartsIconic(window)) {
            Manage(window, kIconicState);
            return;
        } else {
            Manage(window, kNormalState);
        }
        // Stamped at 0, or before the user's last switch: it does not take the keyboard from
        // the window the user chose, and opens beneath it. Granting, it does when that window
        // stamps no time at all.
        const std::optional<uint32_t> stamped = StampedUserTime(window);
        const bool weighed = m_rule == Rule::WeighsTimes ||
                             (m_activeWindow != XCB_NONE && StampedUserTime(m_activeWindow));
        if (weighed && stamped && (*stamped == 0 || *stamped < m_userTime)) {
            if (m_activeWindow != XCB_NONE && m_activeWindow != window && !Iconic(m_activeWindow)) {
                const uint32_t values[] = {m_activeWindow, XCB_STACK_MODE_BELOW};
                xcb_configure_window(m_connection, window,
                                     XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                                     values);
            }
            xcb_map_window(m_connection, window);
            ListClients();
        } else {
            xcb_map_window(m_connection, window);
            Activate(window);
            TypeArmedKeys();
        }
        Shown(window);
    }
    // The keys armed to be typed at a map's focus, typed now.
    void TypeArmedKeys() {
        std::optional<std::vector<uint32_t>> keys;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            keys.swap(m_typeAtMap);
        }
        if (!keys || !m_xtest) return;
        int typed = 0;
        for (const uint32_t keysym : *keys) {
            const uint8_t code = KeycodeOf(m_connection, keysym);
            if (code == 0) continue;
            xcb_test_fake_input(m_connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                                0);
            xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0,
                                0, 0);
            ++typed;
        }
        xcb_flush(m_connection);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_typedAtMap += typed;
    }
    // After a window was shown for its program: a launch armed for that moment.
    void Shown(xcb_window_t window) {
        const xcb_window_t launched = TakeArmed(At::AfterNextShow, window);
        if (launched == XCB_NONE) return;
        xcb_map_window(m_connection, launched);
        Manage(launched, kNormalState);
        PressAndSwitch(launched);
        CountFired(At::AfterNextShow);
    }
    // After a program's request for the keyboard or the stacking of `window`.
    void Answered(xcb_window_t window) {
        const xcb_window_t to = TakeArmed(At::AfterNextRequest, window);
        if (to == XCB_NONE) return;
        PressAndSwitch(to);
        CountFired(At::AfterNextRequest);
    }

    // A program's request for the keyboard: granted unless an application asks with a time
    // older than the user's last switch, or none. A pager's (the user's) sets the user's time;
    // a request of source 0 (old programs) is granted as well.
    void AskedForKeyboard(xcb_window_t window, const uint32_t* data) {
        Request request{
            .window = window, .what = "_NET_ACTIVE_WINDOW", .source = data[0], .time = data[1]};
        bool shown = false;
        if (m_handOnPending != XCB_NONE) {
            Activate(std::exchange(m_handOnPending, 0));
        } else if (m_rule == Rule::WeighsTimes && data[0] == kFromApplication &&
                   (data[1] == 0 || data[1] < m_userTime)) {
            Refuse(window);
        } else {
            if (data[0] == kFromPager) NoteUserTime(data[1] != 0 ? data[1] : TakeTime());
            request.granted = IsClient(window);
            shown = Iconic(window);
            Activate(window);
        }
        Record(request);
        if (shown) Shown(window);
        Answered(window);
    }
    // A newer time of the user's input to the window that has the keyboard, as its toolkit
    // stamps it at a press; a time later than the stamp's own is none.
    void Stamped(const xcb_property_notify_event_t& property) {
        const xcb_window_t client = ClientStamping(property.window);
        if (client == XCB_NONE) return;
        if (property.atom == m_userTimeWindowAtom && property.window == client) {
            WatchUserTime(client);
        } else if (property.atom == m_userTimeAtom && client == m_activeWindow &&
                   property.state == XCB_PROPERTY_NEW_VALUE) {
            const auto time = Values(property.window, m_userTimeAtom, XCB_ATOM_CARDINAL, 1);
            if (!time.empty() && time[0] <= property.time) NoteUserTime(time[0]);
        }
    }

    // Where `window` is now (no frame: its own place on the root).
    bool Geometry(xcb_window_t window, xcb_get_geometry_reply_t& geometry) {
        xcb_get_geometry_reply_t* reply =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        if (reply == nullptr) return false;
        geometry = *reply;
        std::free(reply);
        return true;
    }

    void Handle(xcb_generic_event_t* event) {
        switch (event->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                if (created->parent != m_root || created->override_redirect != 0 ||
                    created->width <= 1 || created->height <= 1 || created->window == m_check)
                    break;
                // What its program reads of the user's acts as it maps it is seen.
                const uint32_t changes = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(m_connection, created->window, XCB_CW_EVENT_MASK,
                                             &changes);
                // What it wrote before it was watched: no later than now.
                const auto acts = Values(created->window, m_published, XCB_ATOM_CARDINAL, 3);
                if (acts.size() == 3)
                    m_decisions[created->window] = {.seen = true, .elsewhere = acts[1]};
                const xcb_window_t to = TakeArmed(At::NextCreation, created->window);
                if (to == XCB_NONE) break;
                PressAndSwitch(to);
                CountFired(At::NextCreation);
                break;
            }
            case XCB_MAP_REQUEST: {
                const xcb_window_t window =
                    reinterpret_cast<xcb_map_request_event_t*>(event)->window;
                const xcb_window_t to = TakeArmed(At::NextMapRequest, window);
                if (to != XCB_NONE) {
                    PressAndSwitch(to);
                    CountFired(At::NextMapRequest);
                }
                // The decision its program wrote before the map is this map's.
                const Decision decision = m_decisions[window];
                m_decisions.erase(window);
                if (m_afterPress)
                    RecordSincePress(
                        {.window = window,
                         .what = "map",
                         .iconic = StartsIconic(window),
                         .decidedBefore = decision.beforePress ||
                                          (decision.seen && decision.elsewhere < m_press->before)});
                MapAsked(window);
                break;
            }
            case XCB_UNMAP_NOTIFY: {
                const auto* unmap = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
                if (unmap->event != m_root || !IsClient(unmap->window)) break;
                // The window manager's own unmap (a minimise) lets nothing go.
                Client& client = m_info[unmap->window];
                if ((event->response_type & 0x80) == 0 && client.ownUnmaps > 0) {
                    --client.ownUnmaps;
                    break;
                }
                // Withdrawn: what the window manager kept of it goes.
                xcb_delete_property(m_connection, unmap->window, m_wmState);
                xcb_delete_property(m_connection, unmap->window, m_state);
                Forget(unmap->window);
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                const xcb_window_t window =
                    reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window;
                m_decisions.erase(window);
                Forget(window);
                break;
            }
            case XCB_CONFIGURE_REQUEST:
                Configure(*reinterpret_cast<xcb_configure_request_event_t*>(event));
                break;
            case XCB_PROPERTY_NOTIFY: {
                const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (property->atom == m_published && property->state == XCB_PROPERTY_NEW_VALUE) {
                    const auto acts = Values(property->window, m_published, XCB_ATOM_CARDINAL, 3);
                    m_decisions[property->window] = {.seen = acts.size() == 3,
                                                     .beforePress = !m_afterPress,
                                                     .elsewhere = acts.size() == 3 ? acts[1] : 0};
                }
                Stamped(*property);
                break;
            }
            case XCB_FOCUS_IN: {
                // A program's own focus change is followed, unless the window manager's own
                // focus change came since (two quick switches: the first one's focus event
                // comes after the second).
                const auto* focus = reinterpret_cast<xcb_focus_in_event_t*>(event);
                const bool stale = event->full_sequence < m_focusSequence;
                if (!stale && IsClient(focus->event) &&
                    focus->detail != XCB_NOTIFY_DETAIL_POINTER &&
                    focus->detail != XCB_NOTIFY_DETAIL_INFERIOR && focus->event != m_activeWindow)
                    SetActive(focus->event);
                break;
            }
            case XCB_CLIENT_MESSAGE:
                Message(*reinterpret_cast<xcb_client_message_event_t*>(event));
                break;
            default:
                break;
        }
    }
    void Message(const xcb_client_message_event_t& message) {
        const xcb_window_t window = message.window;
        const uint32_t* data = message.data.data32;
        if (message.type == m_active) {
            AskedForKeyboard(window, data);
        } else if (message.type == m_restack) {
            Record({.window = window,
                    .what = "_NET_RESTACK_WINDOW",
                    .source = data[0],
                    .sibling = data[1]});
            if (IsClient(window)) Restack(window, data[1], data[2]);
            Answered(window);
        } else if (message.type == m_changeState) {
            Record({.window = window, .what = "WM_CHANGE_STATE", .source = data[0]});
            if (data[0] == kIconicState) Minimise(window);
        } else if (message.type == m_state && (data[1] == m_attention || data[2] == m_attention) &&
                   data[0] <= 2) {
            // The mark of attention: removed (0), added (1) or toggled (2).
            const Request request{
                .window = window, .what = "_NET_WM_STATE", .source = data[3], .action = data[0]};
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stateRequests.push_back(request);
            }
            if (m_afterPress) RecordSincePress(request);
            SetState(window, m_attention,
                     data[0] == 1 || (data[0] == 2 && !HasState(window, m_attention)));
        } else if (message.type == m_requestExtents) {
            const uint32_t none[4] = {};
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_frameExtents,
                                XCB_ATOM_CARDINAL, 32, 4, none);
        } else if (message.type == m_moveResize && IsClient(window)) {
            const uint32_t values[] = {data[1], data[2]};
            xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                                 values);
        }
    }
    void Restack(xcb_window_t window, xcb_window_t sibling, uint32_t mode) {
        if (sibling != XCB_NONE && IsClient(sibling) && sibling != window) {
            const uint32_t values[] = {sibling, mode};
            xcb_configure_window(m_connection, window,
                                 XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        } else {
            xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
        }
        ListClients();
    }
    void Record(Request request) {
        if (m_afterPress) RecordSincePress(request);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(std::move(request));
    }
    // Kept with the display's time as it is taken.
    void RecordSincePress(Request request) {
        request.handled = TakeTime();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sincePress.push_back(std::move(request));
    }
    // A program's request to move, size or stack its window.
    void Configure(const xcb_configure_request_event_t& request) {
        const bool stacks = (request.value_mask & XCB_CONFIG_WINDOW_STACK_MODE) != 0;
        const xcb_window_t sibling =
            (request.value_mask & XCB_CONFIG_WINDOW_SIBLING) != 0 ? request.sibling : XCB_NONE;
        if (stacks) Record({.window = request.window, .what = "restack", .sibling = sibling});
        const bool moves = (request.value_mask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y)) != 0;
        Answer answer;
        if (moves && IsClient(request.window)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_moves[request.window];
            const auto found = m_answers.find(request.window);
            if (found != m_answers.end()) answer = found->second;
        }
        xcb_get_geometry_reply_t now{};
        if (!Geometry(request.window, now)) return;
        int x = (request.value_mask & XCB_CONFIG_WINDOW_X) != 0 ? request.x : now.x;
        int y = (request.value_mask & XCB_CONFIG_WINDOW_Y) != 0 ? request.y : now.y;
        if (moves && answer.answer == MoveAnswer::Refuse) {
            x = now.x;
            y = now.y;
        } else if (moves && answer.answer == MoveAnswer::Elsewhere) {
            x = answer.x;
            y = answer.y;
        }
        const uint16_t width =
            (request.value_mask & XCB_CONFIG_WINDOW_WIDTH) != 0 ? request.width : now.width;
        const uint16_t height =
            (request.value_mask & XCB_CONFIG_WINDOW_HEIGHT) != 0 ? request.height : now.height;
        const uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y), width,
                                   height};
        xcb_configure_window(m_connection, request.window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        if (stacks) Restack(request.window, sibling, request.stack_mode);
        if (moves && answer.answer == MoveAnswer::Refuse) {
            // Nothing moved: the program is told where the window still is.
            xcb_configure_notify_event_t told{};
            told.response_type = XCB_CONFIGURE_NOTIFY;
            told.event = request.window;
            told.window = request.window;
            told.x = static_cast<int16_t>(now.x);
            told.y = static_cast<int16_t>(now.y);
            told.width = width;
            told.height = height;
            told.border_width = 0;
            xcb_send_event(m_connection, 0, request.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&told));
        }
        if (stacks) Answered(request.window);
    }

    int m_wake[2] = {-1, -1};
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_check = 0;
    xcb_atom_t m_active = 0, m_clientList = 0, m_stacking = 0, m_restack = 0, m_frameExtents = 0,
               m_requestExtents = 0, m_moveResize = 0, m_wmState = 0, m_userTimeAtom = 0,
               m_userTimeWindowAtom = 0, m_changeState = 0, m_state = 0, m_hidden = 0,
               m_attention = 0, m_timeMark = 0;
    // The window manager's thread's own.
    std::vector<uint32_t> m_clients;
    std::map<xcb_window_t, Client> m_info;
    xcb_window_t m_activeWindow = XCB_NONE;
    xcb_window_t m_handOnPending = XCB_NONE;
    uint32_t m_focusSequence = 0;                // of the window manager's last focus change
    std::deque<xcb_generic_event_t*> m_pending;  // came while the time was taken
    uint32_t m_timeMarks = 0;
    const Rule m_rule;
    bool m_xtest = false;
    // The windows that had the keyboard, the latest last.
    std::vector<xcb_window_t> m_focusHistory;
    xcb_atom_t m_published = 0;
    std::map<xcb_window_t, Decision> m_decisions;
    // How many of the events in m_pending came before the last press, and whether the event
    // being handled came after it.
    std::size_t m_beforePress = 0;
    bool m_afterPress = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    std::deque<std::function<void()>> m_work;
    uint64_t m_asked = 0;
    uint64_t m_finished = 0;
    std::map<uint32_t, Answer> m_answers;
    std::map<uint32_t, int> m_moves;
    std::vector<Request> m_requests;
    std::size_t m_requestsAtSwitch = 0;
    std::vector<Request> m_stateRequests;
    std::array<Armed, 4> m_armed{};
    std::optional<Press> m_press;
    std::vector<Request> m_sincePress;
    int m_unpressed = 0;
    std::optional<std::vector<uint32_t>> m_typeAtMap;
    int m_typedAtMap = 0;

    bool m_running = false;
    std::atomic<bool> m_throughPointer{false};
    std::atomic<uint32_t> m_handOnLateTo{XCB_NONE};
    std::atomic<uint32_t> m_userTime{0};
    std::atomic<uint32_t> m_lastSwitch{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace ormidon::test
