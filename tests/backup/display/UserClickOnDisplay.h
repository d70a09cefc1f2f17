#pragma once
// The user's click on another program's window at a chosen moment of a window's opening, on a
// display with a real window manager, and what the programs asked of the window manager after
// it, as a second client of the display sees it: the requests sent to the root, and the maps of
// the programs' top-level windows (a window manager redirects the map requests themselves).
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QPoint>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace ormidon::test {

// What a program asked of the window manager, or a map of one of its windows.
struct Asked {
    uint32_t window = 0;
    // "_NET_ACTIVE_WINDOW", "_NET_RESTACK_WINDOW", "restack" (a configure request with a
    // stacking), "WM_CHANGE_STATE", "_NET_WM_STATE" or "map".
    std::string what;
    // The first value of a request: 1 an application, 2 a pager for the user.
    uint32_t source = 0;
    // The time that _NET_ACTIVE_WINDOW carries.
    uint32_t time = 0;
    // A map whose WM_HINTS ask for the window to be shown minimised.
    bool iconic = false;
    // A map the program decided on before it saw the click: the acts it wrote on the window
    // before the map (_ORMIDON_USER_ACTS) show no act elsewhere since.
    bool decidedBefore = false;
    // The display's time as the window manager took it, where known (else 0).
    uint32_t handled = 0;
    // What else is known of it, for a failure's message.
    std::string note = {};
};

// True for what nothing of this program's or Tamburo's may ask once the user went to another
// program: the keyboard (an application's request), the stacking, or a map that shows a
// window not decided on before.
inline bool Forbidden(const Asked& asked) {
    if (asked.what == "_NET_ACTIVE_WINDOW") return asked.source == 1;
    if (asked.what == "_NET_RESTACK_WINDOW" || asked.what == "restack") return true;
    if (asked.what == "map") return !asked.iconic && !asked.decidedBefore;
    return false;
}

inline std::string Text(const Asked& asked) {
    std::string text = asked.what + " of " + std::to_string(asked.window);
    if (asked.what == "map") {
        text += asked.iconic ? " (iconic)" : " (normal)";
        if (asked.decidedBefore) text += " decided before the click";
    } else {
        text += " source " + std::to_string(asked.source);
    }
    if (asked.what == "_NET_ACTIVE_WINDOW") text += " time " + std::to_string(asked.time);
    if (asked.handled != 0) text += " taken at " + std::to_string(asked.handled);
    if (!asked.note.empty()) text += " (" + asked.note + ")";
    return text;
}

inline std::string Text(const std::vector<Asked>& asked) {
    std::string text;
    for (const Asked& one : asked) text += (text.empty() ? "" : "; ") + Text(one);
    return text.empty() ? "nothing" : text;
}

// A click of the user's on the other program's window `other`, made through XTest from a
// connection and a thread of its own (nothing waits for it) at a moment of the top-level
// windows that programs create from now on (not one of a pixel, which a program keeps for
// itself, nor the window manager's frame): at the first one's creation, a number of
// milliseconds after it, or as the window manager takes the first of them on (reparents or
// maps it). It lands where no window of the
// programs covers `other` (new ones included, shown or not). From the start it keeps what the
// programs ask of the window manager about their windows (not `other`'s) and their maps, in
// the display's order, the click's place among them known by two marks made right before and
// right after it. The thread ends (request, wake, join) when this goes.
class UserClick {
  public:
    enum class Moment { AtCreation, AtMap, AfterCreation };

    UserClick(uint32_t other, Moment moment, int delayMs = 0)
        : m_connection(xcb_connect(nullptr, nullptr)),
          m_other(other),
          m_moment(moment),
          m_delay(delayMs) {
        if (xcb_connection_has_error(m_connection) != 0 || ::pipe(m_wake) != 0) return;
        const xcb_query_extension_reply_t* xtest =
            xcb_get_extension_data(m_connection, &xcb_test_id);
        if (xtest == nullptr || xtest->present == 0) return;
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        m_root = xcb_setup_roots_iterator(setup).data->root;
        m_idMask = setup->resource_id_mask;
        m_ownBase = setup->resource_id_base & ~m_idMask;
        m_active = Atom("_NET_ACTIVE_WINDOW");
        m_restack = Atom("_NET_RESTACK_WINDOW");
        m_changeState = Atom("WM_CHANGE_STATE");
        m_netWmState = Atom("_NET_WM_STATE");
        m_wmState = Atom("WM_STATE");
        m_published = Atom("_ORMIDON_USER_ACTS");
        m_markBefore = Atom("ORMIDON_TEST_BEFORE_THE_CLICK");
        m_markAfter = Atom("ORMIDON_TEST_AFTER_THE_CLICK");
        const auto check = Values(m_root, Atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1);
        m_managerBase = check.empty() ? 0 : (check[0] & ~m_idMask);
        // The marks: changes of a property of a window of this connection's.
        m_probe = xcb_generate_id(m_connection);
        const uint32_t changes = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_probe, m_root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &changes);
        const uint32_t substructure = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &substructure);
        // The programs' windows shown already.
        for (const uint32_t client : Values(m_root, Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 256))
            if (Programs(client)) Follow(client);
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        m_thread = std::thread([this] { Run(); });
    }
    ~UserClick() {
        if (m_thread.joinable()) {
            m_stop = true;
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
            m_thread.join();
        }
        for (const int end : m_wake)
            if (end >= 0) ::close(end);
        xcb_disconnect(m_connection);
    }
    UserClick(const UserClick&) = delete;
    UserClick& operator=(const UserClick&) = delete;

    bool Ready() const { return m_thread.joinable(); }
    // The click was made, and both its marks came back.
    bool Clicked() const { return m_clicked; }
    // The display's times right before and right after the click.
    uint32_t Before() const { return m_before; }
    uint32_t After() const { return m_after; }
    // The window whose opening the click was made at.
    uint32_t Opening() const { return m_opening; }
    // True when the pointer, right after the click, was over the other program's window (its
    // frame), not over a window of the programs'.
    bool Landed() const { return m_clicked && m_landedOn == m_otherFrame; }
    // What programs asked about their windows after the click, in the display's order.
    std::vector<Asked> AskedAfter() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_askedAfter;
    }
    // True once the window manager kept `window` minimised (WM_STATE iconic) since the click.
    bool WentIconic(uint32_t window) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_iconic.count(window) != 0;
    }
    // Where and when it clicked, and where it landed, for a failure's message.
    std::string Text() const {
        return "the click at " + std::to_string(m_x) + "," + std::to_string(m_y) + " between " +
               std::to_string(m_before) + " and " + std::to_string(m_after) + " on " +
               std::to_string(m_landedOn) + " (the other program's frame " +
               std::to_string(m_otherFrame) + "), at the window " + std::to_string(m_opening);
    }

  private:
    // What a program wrote on its window of the user's acts as it read them, first since the
    // window was last mapped: whether it was written before the click, and the act elsewhere it
    // knew of. Each map takes it.
    struct Decision {
        bool seen = false;
        bool beforeClick = false;
        uint32_t elsewhere = 0;
    };

    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }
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
    // A window of a program's: not the other program's, the window manager's or this one's.
    bool Programs(uint32_t window) const {
        const uint32_t base = window & ~m_idMask;
        return window != 0 && base != (m_other & ~m_idMask) && base != m_ownBase &&
               (m_managerBase == 0 || base != m_managerBase);
    }
    void Follow(uint32_t window) {
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &events);
        m_followed.insert(window);
    }
    void Keep(Asked asked) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_afterClick) m_askedAfter.push_back(std::move(asked));
    }

    void Run() {
        const int fd = xcb_get_file_descriptor(m_connection);
        while (!m_stop && xcb_connection_has_error(m_connection) == 0) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                Take(event);
                std::free(event);
            }
            int wait = -1;
            if (m_deadline) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    *m_deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) {
                    m_deadline.reset();
                    Click();
                    continue;
                }
                wait = static_cast<int>(left.count()) + 1;
            }
            xcb_flush(m_connection);
            pollfd waits[] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            ::poll(waits, 2, wait);
        }
    }

    void Take(const xcb_generic_event_t* event) {
        switch (event->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(event);
                if (created->parent != m_root || created->override_redirect != 0 ||
                    created->width <= 1 || created->height <= 1 || !Programs(created->window))
                    break;
                Follow(created->window);
                m_created.push_back(created->window);
                // Taken on by the window manager already, before it was followed.
                if (m_moment == Moment::AtMap && TakenOn(created->window)) {
                    AtMap(created->window);
                    break;
                }
                // What its program wrote before it was followed: no later than now.
                const auto acts = Values(created->window, m_published, XCB_ATOM_CARDINAL, 3);
                if (acts.size() == 3)
                    m_decisions[created->window] = {.seen = true, .elsewhere = acts[1]};
                if (m_opening != 0 || m_moment == Moment::AtMap) break;
                m_opening = created->window;
                if (m_moment == Moment::AtCreation) Click();
                if (m_moment == Moment::AfterCreation)
                    m_deadline =
                        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_delay);
                break;
            }
            case XCB_REPARENT_NOTIFY: {
                const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
                if (reparent->event == reparent->window) AtMap(reparent->window);
                break;
            }
            case XCB_MAP_NOTIFY: {
                const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
                if (map->event != map->window || m_followed.count(map->window) == 0) break;
                AtMap(map->window);
                const auto hints = Values(map->window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 9);
                constexpr uint32_t kStateHint = 1U << 1;
                constexpr uint32_t kIconic = 3;
                const Decision decision = m_decisions[map->window];
                m_decisions.erase(map->window);
                Keep({.window = map->window,
                      .what = "map",
                      .iconic =
                          hints.size() >= 3 && (hints[0] & kStateHint) != 0 && hints[2] == kIconic,
                      .decidedBefore =
                          decision.beforeClick || (decision.seen && decision.elsewhere < m_before),
                      .note = !decision.seen
                                  ? std::string("no acts written since its last map")
                                  : "acts written " +
                                        std::string(decision.beforeClick ? "before" : "after") +
                                        " the click, elsewhere " +
                                        std::to_string(decision.elsewhere)});
                break;
            }
            case XCB_PROPERTY_NOTIFY:
                Property(*reinterpret_cast<const xcb_property_notify_event_t*>(event));
                break;
            case XCB_CLIENT_MESSAGE: {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (message->format != 32 || !Programs(message->window)) break;
                const uint32_t* data = message->data.data32;
                if (message->type == m_active)
                    Keep({.window = message->window,
                          .what = "_NET_ACTIVE_WINDOW",
                          .source = data[0],
                          .time = data[1]});
                else if (message->type == m_restack)
                    Keep({.window = message->window,
                          .what = "_NET_RESTACK_WINDOW",
                          .source = data[0]});
                else if (message->type == m_changeState)
                    Keep({.window = message->window, .what = "WM_CHANGE_STATE", .source = data[0]});
                else if (message->type == m_netWmState)
                    Keep({.window = message->window, .what = "_NET_WM_STATE", .source = data[3]});
                break;
            }
            default:
                break;
        }
    }
    // The window manager takes `window` on (reparents or maps it): the click, when it waits
    // for the first map of a window made since this began.
    void AtMap(xcb_window_t window) {
        if (m_moment != Moment::AtMap || m_clicking ||
            std::find(m_created.begin(), m_created.end(), window) == m_created.end())
            return;
        m_opening = window;
        Click();
    }
    void Property(const xcb_property_notify_event_t& property) {
        if (property.window == m_probe) {
            if (property.atom == m_markBefore) m_before = property.time;
            if (property.atom != m_markAfter) return;
            m_after = property.time;
            // Where the pointer is now: where the click went.
            xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(
                m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
            m_landedOn = pointer != nullptr ? pointer->child : 0;
            std::free(pointer);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_afterClick = true;
            }
            m_clicked = true;
            return;
        }
        if (m_followed.count(property.window) == 0) return;
        if (property.atom == m_published) {
            // What the program read of the user's acts as it decided on the window: the first
            // it wrote since the window was last mapped (the window manager may map it later,
            // once the program wrote more).
            const auto acts = Values(property.window, m_published, XCB_ATOM_CARDINAL, 3);
            if (acts.size() == 3 && !m_decisions[property.window].seen)
                m_decisions[property.window] = {
                    .seen = true, .beforeClick = m_before == 0, .elsewhere = acts[1]};
        } else if (property.atom == m_wmState) {
            const auto state = Values(property.window, m_wmState, m_wmState, 1);
            constexpr uint32_t kIconic = 3;
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_afterClick && !state.empty() && state[0] == kIconic)
                m_iconic.insert(property.window);
        }
    }

    // True when the window manager reparented or mapped `window` already.
    bool TakenOn(xcb_window_t window) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        const bool reparented = tree != nullptr && tree->parent != m_root;
        std::free(tree);
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool mapped =
            attributes != nullptr && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
        std::free(attributes);
        return reparented || mapped;
    }
    // The top-level window (frame) of the root that holds `window`.
    xcb_window_t TopOf(xcb_window_t window) {
        for (int depth = 0; depth < 32; ++depth) {
            xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
            if (tree == nullptr) return XCB_NONE;
            const xcb_window_t parent = tree->parent;
            std::free(tree);
            if (parent == m_root || parent == XCB_NONE) return window;
            window = parent;
        }
        return XCB_NONE;
    }
    // A point of the other program's frame that no window above it covers, nor any window a
    // program made since this began (its place may be the window manager's to choose), shown
    // or not; the frame's middle when there is none.
    QPoint Uncovered() {
        m_otherFrame = TopOf(m_other);
        std::vector<std::array<int, 4>> covering;
        bool found = false;
        std::array<int, 4> frame{};
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (tree != nullptr) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                const xcb_window_t child = children[i];
                xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
                    m_connection, xcb_get_geometry(m_connection, child), nullptr);
                xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                    m_connection, xcb_get_window_attributes(m_connection, child), nullptr);
                if (geometry != nullptr && attributes != nullptr) {
                    const int border = 2 * geometry->border_width;
                    const std::array<int, 4> rect{geometry->x, geometry->y,
                                                  geometry->x + geometry->width + border,
                                                  geometry->y + geometry->height + border};
                    const bool made =
                        std::find(m_created.begin(), m_created.end(), child) != m_created.end();
                    if (child == m_otherFrame) {
                        found = true;
                        frame = rect;
                    } else if (made || (found && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                                        attributes->override_redirect == 0)) {
                        covering.push_back(rect);
                    }
                }
                std::free(geometry);
                std::free(attributes);
            }
            std::free(tree);
        }
        // The frames of the windows made since, which the window manager made for them.
        for (const xcb_window_t made : m_created) {
            const xcb_window_t top = TopOf(made);
            if (top == made || top == XCB_NONE) continue;
            xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, top), nullptr);
            if (geometry != nullptr)
                covering.push_back({geometry->x, geometry->y, geometry->x + geometry->width,
                                    geometry->y + geometry->height});
            std::free(geometry);
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const int left = std::max(frame[0], 0);
        const int top = std::max(frame[1], 0);
        const int right = std::min<int>(frame[2], screen->width_in_pixels);
        const int bottom = std::min<int>(frame[3], screen->height_in_pixels);
        for (int y = bottom - 10; y > top + 10; y -= 20)
            for (int x = right - 10; x > left + 10; x -= 20)
                if (std::none_of(covering.begin(), covering.end(), [&](const auto& r) {
                        return x >= r[0] && x < r[2] && y >= r[1] && y < r[3];
                    }))
                    return {x, y};
        return {(left + right) / 2, (top + bottom) / 2};
    }
    // The click, between its two marks.
    void Click() {
        if (m_clicking) return;
        m_clicking = true;
        const QPoint at = Uncovered();
        m_x = at.x();
        m_y = at.y();
        const uint32_t mark = 1;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_probe, m_markBefore,
                            XCB_ATOM_CARDINAL, 32, 1, &mark);
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root,
                            static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y()), 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_probe, m_markAfter,
                            XCB_ATOM_CARDINAL, 32, 1, &mark);
        xcb_flush(m_connection);
    }

    xcb_connection_t* m_connection;
    uint32_t m_other;
    Moment m_moment;
    int m_delay;
    xcb_window_t m_root = 0;
    uint32_t m_idMask = 0;
    uint32_t m_ownBase = 0;
    uint32_t m_managerBase = 0;
    xcb_window_t m_probe = 0;
    xcb_atom_t m_active = 0, m_restack = 0, m_changeState = 0, m_netWmState = 0, m_wmState = 0,
               m_published = 0, m_markBefore = 0, m_markAfter = 0;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};

    // The thread's own.
    std::set<uint32_t> m_followed;
    std::vector<uint32_t> m_created;
    std::map<uint32_t, Decision> m_decisions;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    bool m_clicking = false;

    std::atomic<uint32_t> m_opening{0};
    std::atomic<uint32_t> m_before{0};
    std::atomic<uint32_t> m_after{0};
    std::atomic<uint32_t> m_landedOn{0};
    std::atomic<uint32_t> m_otherFrame{0};
    std::atomic<int> m_x{0};
    std::atomic<int> m_y{0};
    std::atomic<bool> m_clicked{false};

    mutable std::mutex m_mutex;
    bool m_afterClick = false;
    std::vector<Asked> m_askedAfter;
    std::set<uint32_t> m_iconic;
};

}  // namespace ormidon::test
