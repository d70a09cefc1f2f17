#include "platform/window/UserActs.h"

#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ServerTimeline.h"
#include "platform/TraceLater.h"
#include "platform/UserTime.h"
#include "platform/window/QtEventTime.h"
#include "platform/window/Whereabouts.h"
#include "platform/window/WindowManager.h"
#include "platform/window/XcbConnection.h"

namespace ormidon {
namespace {

// What the acts saw, for a look at a run: QT_LOGGING_RULES="ormidon.acts.debug=true".
Q_LOGGING_CATEGORY(lcActs, "ormidon.acts", QtWarningMsg)

using xcb_internal::IsWindowId;
using xcb_internal::Reply;
using Where = ActsLedger::Where;
using Whose = ActsLedger::Whose;

QPointer<UserActs>& Installed() {
    static QPointer<UserActs> installed;
    return installed;
}

// The XInput device events of this program's windows that are the user's doing, with their
// type and time at the same place in each.
constexpr uint16_t kXiKeyPress = 2;
constexpr uint16_t kXiButtonPress = 4;
constexpr uint16_t kXiTouchBegin = 18;

// How often the display's time is read when nothing else tells it: well within the lead that
// the acts' line allows a client's time (ServerTimeline::kClientLeadMs).
constexpr int kServerTimeReadMs = 10 * 60 * 1000;

// Says once, in the trace and on the log, what the acts cannot see on this display.
void TellOnce(const char* what) {
    static bool told = false;
    if (std::exchange(told, true)) return;
    qCWarning(lcActs) << what;
    TraceLater(std::string("user acts: ") + what);
}

// A window manager that does not answer a probe within this long holds nothing (one that runs
// answers well within it, on a busy computer too).
constexpr int kProbeBoundMs = 5000;

// How many windows of a partner's are followed, and how many requests of these programs are
// remembered: those of earlier partners and of windows long gone are let go.
constexpr std::size_t kFollowed = 16;
constexpr std::size_t kAsked = 16;

ActsLedger::Moment Now() { return std::chrono::steady_clock::now(); }

void SetEvents(xcb_connection_t* c, uint32_t window, uint32_t events) {
    const xcb_void_cookie_t set =
        xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &events);
    xcb_discard_reply(c, set.sequence);
}

}  // namespace

// The connection of the acts' own: the display's raw presses, the root's changes and the
// requests sent to the window manager come to it in the order the server took them, apart from
// Qt's, which sees none of them.
struct UserActs::Connection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    // An unmapped window of this connection's: the window manager's probe, and the mark whose
    // change tells the display's time.
    xcb_window_t probe = 0;
    uint8_t inputOpcode = 0;
    xcb_atom_t active = 0, clientList = 0, wmCheck = 0, userTime = 0, userTimeWindow = 0,
               frameExtents = 0, requestExtents = 0, mark = 0, published = 0, wmState = 0;
    QSocketNotifier* notifier = nullptr;

    // A window of Qt's connection whose property changes come through Qt's events after the
    // presses the server sent this program before: once Qt took the change of the mark made
    // after a raw press, Qt took the press that reached this program's window, if one did.
    xcb_window_t qtMark = 0;
    uint64_t marksSent = 0;
    uint64_t marksSeen = 0;
    uint64_t markWanted = 0;

    // The window with the keyboard as last read, and whether it went (unmapped or destroyed)
    // since: the next switch is then the window manager's hand-over.
    uint32_t activeWindow = 0;
    bool activeGone = false;
    // Every window the window manager lists tells this connection of its unmap and end, in
    // order with the switches: the windows that went since (recent ones; one mapped again is
    // taken off).
    std::vector<uint32_t> watched;
    std::vector<uint32_t> gone;
    ActsLedger::Whose activeWhose = ActsLedger::Whose::Nobody;
    // This program's windows the user acted in (a press, a switch of the user's), the latest
    // last.
    std::vector<uint32_t> ownActive;
    // The windows whose keyboard these programs asked for (a request or a map) that the window
    // manager has not switched to since.
    std::vector<uint32_t> asked;
    // The ids of the windows a client makes share its base: this program's (Qt's connection)
    // and the partners'. A window that went is still known by its id.
    uint32_t idMask = 0;
    uint32_t ownBase = 0;
    std::vector<uint32_t> partnerBases;
    // The partners' windows followed, and those that hold their user times.
    std::vector<uint32_t> partnerWindows;
    std::vector<uint32_t> partnerTimeWindows;
    int64_t partnerFollowed = 0;

    // The display's time is asked for by a change of the mark on the probe: the first answer
    // is the start of the program, unless the startup notice's time is.
    uint32_t serverTimesAsked = 0;
    uint32_t startup = 0;
    bool startPending = false;

    uint64_t probesSent = 0;
    // This program's windows that the window manager took on since their last map, and the
    // display's time (widened) at which it set their WM_STATE, as Qt's connection told it.
    std::vector<std::pair<uint32_t, uint64_t>> managed;
    // The answers' numbers and the display's times of them (widened; 0: given up on).
    std::vector<std::pair<uint64_t, uint64_t>> answers;
    uint64_t probesAnswered = 0;
    bool probeAgain = false;
    // The window manager runs: read again when its check changes.
    std::optional<bool> windowManager;

    bool Followed(uint32_t window) const {
        return std::find(partnerWindows.begin(), partnerWindows.end(), window) !=
               partnerWindows.end();
    }

    ~Connection() {
        if (connection != nullptr) xcb_disconnect(connection);
    }
};

UserActs* UserActs::Instance() { return Installed().data(); }

UserActs::UserActs(QObject* parent) : QObject(parent) {
    xcb_connection_t* qt = xcb_internal::Connection();
    if (qt == nullptr) return;
    auto connection = std::make_unique<Connection>();
    connection->connection = xcb_connect(nullptr, nullptr);
    xcb_connection_t* c = connection->connection;
    if (xcb_connection_has_error(c) != 0) return;
    connection->root = xcb_internal::Root(c);
    if (connection->root == 0) return;
    const xcb_setup_t* setup = xcb_get_setup(qt);
    connection->idMask = setup->resource_id_mask;
    connection->ownBase = setup->resource_id_base & ~setup->resource_id_mask;
    static constexpr const char* kNames[] = {"_NET_ACTIVE_WINDOW",         "_NET_CLIENT_LIST",
                                             "_NET_SUPPORTING_WM_CHECK",   "_NET_WM_USER_TIME",
                                             "_NET_WM_USER_TIME_WINDOW",   "_NET_FRAME_EXTENTS",
                                             "_NET_REQUEST_FRAME_EXTENTS", "ORMIDON_USER_ACTS_MARK",
                                             "_ORMIDON_USER_ACTS",         "WM_STATE"};
    // Interned on Qt's connection, whose atoms are cached: atoms are the server's.
    const auto atoms = xcb_internal::Atoms(qt, kNames);
    connection->active = atoms[0];
    connection->clientList = atoms[1];
    connection->wmCheck = atoms[2];
    connection->userTime = atoms[3];
    connection->userTimeWindow = atoms[4];
    connection->frameExtents = atoms[5];
    connection->requestExtents = atoms[6];
    connection->mark = atoms[7];
    connection->published = atoms[8];
    connection->wmState = atoms[9];
    // The root's changes and the requests sent to it (a window manager redirects them, and
    // tells of them to whoever watches its substructure).
    SetEvents(c, connection->root,
              XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    connection->probe = xcb_generate_id(c);
    const uint32_t probeEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, connection->probe, connection->root, -100, -100, 1,
                      1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &probeEvents);
    // Every press on the display, as the server takes it: XInput 2.2 and later has them sent
    // to whoever asks on the root, whoever grabs the device (2.1 has no touches, and refuses
    // the whole selection for them).
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(c, &xcb_input_id);
    bool rawPresses = false;
    if (input != nullptr && input->present != 0) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), &error));
        std::free(error);
        if (version && (version->major_version > 2 ||
                        (version->major_version == 2 && version->minor_version >= 2))) {
            struct {
                xcb_input_event_mask_t head;
                uint32_t mask;
            } mask{};
            mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
            mask.head.mask_len = 1;
            mask.mask = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
                        XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                        XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_BEGIN;
            error = xcb_request_check(
                c, xcb_input_xi_select_events_checked(c, connection->root, 1, &mask.head));
            rawPresses = error == nullptr;
            std::free(error);
            if (rawPresses) connection->inputOpcode = input->major_opcode;
        }
    }
    if (!rawPresses)
        TellOnce(
            "the display gives no raw presses (X Input 2.2): only the window manager's "
            "switches tell where the user is");
    xcb_flush(c);
    // The mark of Qt's stream: a window of Qt's connection whose changes come to it.
    connection->qtMark = xcb_generate_id(qt);
    const uint32_t markEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(qt, XCB_COPY_FROM_PARENT, connection->qtMark, connection->root, -100, -100, 1,
                      1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &markEvents);
    xcb_flush(qt);
    connection->notifier =
        new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(connection->notifier, &QSocketNotifier::activated, this, [this] { TakeEvents(); });
    m_pConnection = connection.release();
    // The display's time is read often enough that every time it gives is placed right on the
    // acts' line, however long nothing happens (ServerTimeline.h).
    auto* clock = new QTimer(this);
    clock->setInterval(kServerTimeReadMs);
    connect(clock, &QTimer::timeout, this, [this] { AskServerTime(); });
    clock->start();
    // The presses that reach this program's windows, and the mark, come to Qt's connection.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

UserActs::~UserActs() { delete m_pConnection; }

// The presses that reach this program's windows, as Qt's connection gets them. -----------------

bool UserActs::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (m_pConnection == nullptr || eventType != "xcb_generic_event_t" || message == nullptr)
        return false;
    Connection& k = *m_pConnection;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
            if (property->atom == k.wmState && property->window != k.qtMark) {
                OnWindowManagerState(property->window, property->time,
                                     property->state == XCB_PROPERTY_NEW_VALUE);
                break;
            }
            if (property->window != k.qtMark) break;
            // Qt took every press the server sent this program before the mark; presses that
            // came since wait for the next.
            k.marksSeen = k.marksSent;
            m_ledger.MarkSeen(k.marksSeen);
            if (k.markWanted > k.marksSeen) Mark();
            Recount();
            return true;
        }
        case XCB_KEY_PRESS: {
            const auto* press = static_cast<const xcb_key_press_event_t*>(message);
            // A key that is no act here does nothing here.
            return !OnOwnPress(press->time, press->event, true);
        }
        case XCB_BUTTON_PRESS: {
            const auto* press = static_cast<const xcb_button_press_event_t*>(message);
            OnOwnPress(press->time, press->event, false);
            break;
        }
        case XCB_GE_GENERIC: {
            const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
            if (k.inputOpcode == 0 || generic->extension != k.inputOpcode) break;
            const auto* bytes = static_cast<const uint8_t*>(message);
            uint16_t type = 0;
            uint32_t time = 0;
            std::memcpy(&type, bytes + 8, sizeof type);
            std::memcpy(&time, bytes + 12, sizeof time);
            if (type == kXiKeyPress || type == kXiButtonPress || type == kXiTouchBegin)
                return !OnOwnPress(
                    time, static_cast<const xcb_input_button_press_event_t*>(message)->event,
                    type == kXiKeyPress);
            break;
        }
        default:
            break;
    }
    return false;
}

bool UserActs::OnOwnPress(uint32_t time, uint32_t window, bool key) {
    qCDebug(lcActs) << "own press" << time << (key ? "key" : "");
    // A key is weighed against every act the display saw before it: the click elsewhere that
    // came before it is read first. Without a window manager nothing puts the keyboard here
    // but the user.
    if (key) {
        std::optional<bool>& windowManager = m_pConnection->windowManager;
        if (!windowManager) windowManager = WindowManagerRuns();
        if (*windowManager) {
            TakeEventsAfterRoundTrip();
            if (!m_ledger.OwnPress(time, true, Now())) {
                qCDebug(lcActs) << "key" << time << "with the user elsewhere: it does nothing";
                Recount();
                Publish();
                emit KeyRefused(OwnTopLevelWindow(window));
                return false;
            }
        }
    }
    // The window the user is in: the top-level window of the one pressed.
    if (const QWindow* pressed = OwnTopLevelWindow(window)) {
        InOwnWindow(static_cast<uint32_t>(pressed->winId()));
    } else {
        for (const QWindow* top : QGuiApplication::topLevelWindows())
            if (top->handle() != nullptr) {
                // A native child window of one of them.
                for (const QWindow* child : top->findChildren<QWindow*>())
                    if (child->handle() != nullptr && child->winId() == window)
                        InOwnWindow(static_cast<uint32_t>(top->winId()));
            }
    }
    // Qt takes the press as it is read next: it stamps the window with the press's time, and
    // asks for the keyboard of a window pressed that it does not take for the one with it, at
    // the time of the last event it read, which may be a later one nobody did (a root property
    // that changed). It asks at the press's time: the act it answers.
    if (time != 0 && QtEventTime() != time) SetQtEventTime(time);
    m_ledger.OwnPress(time);
    Recount();
    return true;
}

void UserActs::Mark() {
    Connection& k = *m_pConnection;
    xcb_connection_t* qt = xcb_internal::Connection();
    const uint32_t value = static_cast<uint32_t>(++k.marksSent);
    xcb_change_property(qt, XCB_PROP_MODE_REPLACE, k.qtMark, k.mark, XCB_ATOM_CARDINAL, 32, 1,
                        &value);
    xcb_flush(qt);
}

// What the acts' own connection brings. ---------------------------------------------------

ActsView UserActs::Read() {
    if (m_pConnection == nullptr) return m_view;
    TakeEventsAfterRoundTrip();
    Recount();
    return m_view;
}

void UserActs::TakeEventsAfterRoundTrip() {
    xcb_connection_t* c = m_pConnection->connection;
    xcb_generic_error_t* error = nullptr;
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), &error));
    std::free(error);
    TakeEvents();
}

void UserActs::AskServerTime() {
    Connection& k = *m_pConnection;
    // A change of a property of the probe comes back with the display's time.
    const uint32_t value = ++k.serverTimesAsked;
    xcb_change_property(k.connection, XCB_PROP_MODE_REPLACE, k.probe, k.mark, XCB_ATOM_CARDINAL, 32,
                        1, &value);
    xcb_flush(k.connection);
}

bool UserActs::Away() {
    if (m_pConnection == nullptr) return false;
    std::optional<bool>& windowManager = m_pConnection->windowManager;
    if (!windowManager) windowManager = WindowManagerRuns();
    if (!*windowManager) return false;
    return Read().Away();
}

bool UserActs::Resolved() const { return m_ledger.Resolved(Now()); }

void UserActs::TakeEvents() {
    if (m_pConnection == nullptr) return;
    xcb_connection_t* c = m_pConnection->connection;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        Take(event);
        std::free(event);
    }
    if (xcb_connection_has_error(c) != 0) m_pConnection->notifier->setEnabled(false);
}

void UserActs::Take(const void* message) {
    Connection& k = *m_pConnection;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
        case XCB_GE_GENERIC: {
            const auto* raw = static_cast<const xcb_input_raw_button_press_event_t*>(message);
            if (k.inputOpcode == 0 || raw->extension != k.inputOpcode) break;
            if (raw->event_type == XCB_INPUT_RAW_KEY_PRESS ||
                raw->event_type == XCB_INPUT_RAW_BUTTON_PRESS ||
                raw->event_type == XCB_INPUT_RAW_TOUCH_BEGIN)
                OnRawPress(raw->time, raw->event_type == XCB_INPUT_RAW_KEY_PRESS);
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
            const bool newValue = property->state == XCB_PROPERTY_NEW_VALUE;
            if (property->window == k.root) {
                if (property->atom == k.active) OnActiveWindow(property->time);
                if (property->atom == k.clientList) OnClientList();
                if (property->atom == k.wmCheck) k.windowManager.reset();
            } else if (property->window == k.probe) {
                if (property->atom == k.mark && newValue) {
                    // The display's time; the first one read is the start of the program, where
                    // the startup notice gave no time of the act that started it.
                    if (std::exchange(k.startPending, false))
                        m_ledger.Started(property->time, k.startup);
                    else
                        m_ledger.ServerTime(property->time);
                    Recount();
                } else if (property->atom == k.frameExtents && newValue) {
                    // Each answer sets the extents anew, once: the probe under way is answered.
                    Answer(k.probesSent, m_ledger.ServerTime(property->time));
                }
            } else if (property->atom == k.userTime &&
                       std::find(k.partnerTimeWindows.begin(), k.partnerTimeWindows.end(),
                                 property->window) != k.partnerTimeWindows.end()) {
                OnStamp(property->window, property->time);
            } else if (property->atom == k.userTimeWindow && k.Followed(property->window)) {
                FollowPartnerWindow(property->window);
            } else if (property->atom == k.published && k.Followed(property->window)) {
                ReadPartnerActs(property->window);
            }
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* request = static_cast<const xcb_client_message_event_t*>(message);
            if (request->type == k.active && request->format == 32)
                OnRequest(request->window, request->data.data32[0], request->data.data32[1]);
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto* unmap = static_cast<const xcb_unmap_notify_event_t*>(message);
            if (unmap->event == unmap->window) Went(unmap->window);
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto* map = static_cast<const xcb_map_notify_event_t*>(message);
            if (map->event == map->window) std::erase(k.gone, map->window);
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
            Went(destroyed->window);
            std::erase(k.watched, destroyed->window);
            std::erase(k.partnerTimeWindows, destroyed->window);
            std::erase(k.partnerWindows, destroyed->window);
            // A client's base goes to another client once it left: known while its windows
            // are.
            std::erase_if(k.partnerBases, [&k](uint32_t base) {
                return std::none_of(k.partnerWindows.begin(), k.partnerWindows.end(),
                                    [&](uint32_t window) { return (window & ~k.idMask) == base; });
            });
            break;
        }
        default:
            break;
    }
}

void UserActs::OnRawPress(uint32_t time, bool key) {
    Connection& k = *m_pConnection;
    const Where where = WherePressed(key);
    qCDebug(lcActs) << "raw press" << time << (key ? "key" : "button") << "where"
                    << static_cast<int>(where);
    // Settled once Qt took a mark made after it: a press that reached this program's window
    // is Qt's by then.
    k.markWanted = k.marksSent + 1;
    if (k.marksSeen == k.marksSent) Mark();
    m_ledger.SetPartner(PartnerProcess() > 0);
    m_ledger.RawPress(time, where, k.markWanted, Now());
    if (where == Where::Partner || (where == Where::Here && PartnerProcess() > 0))
        QTimer::singleShot(ActsLedger::kPartnerBound + std::chrono::milliseconds(1), this, [this] {
            Recount();
            // Settled, whether or not the view changed with it.
            if (Resolved()) Tell(&UserActs::Settled);
        });
    Recount();
}

Where UserActs::WherePressed(bool key) {
    Connection& k = *m_pConnection;
    xcb_connection_t* c = k.connection;
    const auto whose = [&](uint32_t window) {
        if (IsOwnTopLevel(window)) return Where::Here;
        if (k.Followed(window)) return Where::Partner;
        return Where::Elsewhere;
    };
    // Window trees are shallow; a bound keeps one that changes meanwhile from looping.
    constexpr int kDepth = 32;
    xcb_generic_error_t* error = nullptr;
    if (key) {
        // A key goes to the window with the keyboard, or one inside it.
        Reply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), &error));
        std::free(error);
        if (!focus) return Where::Elsewhere;
        uint32_t window = focus->focus;
        for (int depth = 0;
             depth < kDepth && window > XCB_INPUT_FOCUS_POINTER_ROOT && window != k.root; ++depth) {
            const Where found = whose(window);
            if (found != Where::Elsewhere) return found;
            error = nullptr;
            Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(c, xcb_query_tree(c, window), &error));
            std::free(error);
            if (!tree) break;
            window = tree->parent;
        }
        return Where::Elsewhere;
    }
    // A button goes to the window under the pointer: down from the root, frame by frame.
    uint32_t window = k.root;
    for (int depth = 0; depth < kDepth; ++depth) {
        error = nullptr;
        Reply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(c, xcb_query_pointer(c, window), &error));
        std::free(error);
        if (!pointer || pointer->child == 0) break;
        window = pointer->child;
        const Where found = whose(window);
        if (found != Where::Elsewhere) return found;
    }
    return Where::Elsewhere;
}

bool UserActs::OursOrPartners(uint64_t window, bool* partner) {
    if (partner != nullptr) *partner = false;
    if (!IsWindowId(window)) return false;
    if (IsOwnTopLevel(window)) return true;
    if (m_pConnection == nullptr) return false;
    Connection& k = *m_pConnection;
    const auto id = static_cast<uint32_t>(window);
    // Made by this program's connection, maybe gone by now.
    const uint32_t base = id & ~k.idMask;
    if (base == k.ownBase) return true;
    const bool theirs =
        std::find(k.partnerBases.begin(), k.partnerBases.end(), base) != k.partnerBases.end() ||
        (PartnerProcess() > 0 && IsManagedWindowOf(window, PartnerProcess())) ||
        NamesThisProcess(id);
    if (partner != nullptr) *partner = theirs;
    return theirs;
}

Whose UserActs::WhoseWindow(uint32_t window) {
    if (window == 0) return Whose::Nobody;
    bool partner = false;
    if (OursOrPartners(window, &partner)) return partner ? Whose::Partners : Whose::Ours;
    return IsDesktopOrDock(window) ? Whose::Desktop : Whose::Another;
}

void UserActs::OnActiveWindow(uint32_t time) {
    Connection& k = *m_pConnection;
    xcb_connection_t* c = k.connection;
    const std::vector<uint32_t> values =
        xcb_internal::Values(c, k.root, k.active, XCB_ATOM_WINDOW, 1);
    uint32_t window = values.empty() ? 0 : values[0];
    if (window == k.root) window = 0;
    if (window == k.activeWindow) return;
    const uint32_t previous = k.activeWindow;
    // The holder's unmap or end tells that the switch after it is a hand-over; one that is no
    // longer there at all went too.
    const bool previousGone = k.activeGone ||
                              std::find(k.gone.begin(), k.gone.end(), previous) != k.gone.end() ||
                              (previous != 0 && !Exists(previous));
    Watch(window);
    const Whose previousWhose = k.activeWhose;
    const Whose whose = WhoseWindow(window);
    k.activeWindow = window;
    k.activeGone = false;
    k.activeWhose = whose;
    const bool asked = std::erase(k.asked, window) != 0;
    // A switch from nobody to another program follows a window's going (the window manager
    // hands the keyboard on in two steps) or a press the display saw.
    const bool handOver = previousGone || (previous == 0 && whose == Whose::Another);
    qCDebug(lcActs) << "switch to" << Qt::hex << window << "from" << previous << Qt::dec << "at"
                    << time << "whose" << static_cast<int>(whose) << (asked ? "asked" : "")
                    << (handOver ? "hand-over" : "");
    m_ledger.Switched(whose, time, asked, handOver);
    if (whose == Whose::Ours && !asked && !handOver) InOwnWindow(window);
    Recount();
    // The partner's window that the user was in went: the window manager hands the keyboard
    // on by itself, maybe to another program's window the user left before.
    if (previousGone && previousWhose == Whose::Partners) {
        m_ledger.PartnerWindowWent(time);
        Recount();
        Tell(&UserActs::PartnerWindowWent);
    } else if (handOver)
        Tell(&UserActs::HandedOver);
}

void UserActs::InOwnWindow(uint32_t window) {
    std::vector<uint32_t>& own = m_pConnection->ownActive;
    std::erase(own, window);
    own.push_back(window);
    if (own.size() > kFollowed) own.erase(own.begin());
}

uint64_t UserActs::LastOwnWindowOfTheUser(const std::function<bool(uint64_t)>& usable) const {
    if (m_pConnection == nullptr) return 0;
    const std::vector<uint32_t>& own = m_pConnection->ownActive;
    for (auto window = own.rbegin(); window != own.rend(); ++window)
        if (usable(*window)) return *window;
    return 0;
}

void UserActs::Watch(uint32_t window) {
    Connection& k = *m_pConnection;
    if (window == 0 || std::find(k.watched.begin(), k.watched.end(), window) != k.watched.end())
        return;
    k.watched.push_back(window);
    // Those of windows long gone are let go (their end told of them).
    constexpr std::size_t kWatched = 256;
    if (k.watched.size() > kWatched) k.watched.erase(k.watched.begin());
    SetEvents(k.connection, window, EventsFor(window));
    xcb_flush(k.connection);
}

uint32_t UserActs::EventsFor(uint32_t window) const {
    // Its unmap and end; a followed window of the partner's, its stamps and what it saw too.
    uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (m_pConnection->Followed(window)) events |= XCB_EVENT_MASK_PROPERTY_CHANGE;
    return events;
}

void UserActs::Went(uint32_t window) {
    Connection& k = *m_pConnection;
    if (window == k.activeWindow) k.activeGone = true;
    if (std::find(k.gone.begin(), k.gone.end(), window) != k.gone.end()) return;
    // A window of the partner's went while, as last read, no window of these programs had
    // the keyboard: the window manager may have given it the keyboard and handed it on again
    // between two reads of the active window, and that hand-over is told of as for the
    // partner's window.
    if (window != k.activeWindow && k.activeWhose != Whose::Ours &&
        k.activeWhose != Whose::Partners && window != 0 && WhoseWindow(window) == Whose::Partners) {
        m_ledger.PartnerWindowWent(0);
        Recount();
        Tell(&UserActs::PartnerWindowWent);
    }
    k.gone.push_back(window);
    constexpr std::size_t kGone = 64;
    if (k.gone.size() > kGone) k.gone.erase(k.gone.begin());
}

bool UserActs::Exists(uint32_t window) {
    xcb_connection_t* c = m_pConnection->connection;
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), &error));
    std::free(error);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

void UserActs::OnRequest(uint32_t window, uint32_t source, uint32_t time) {
    constexpr uint32_t kApplication = 1;
    constexpr uint32_t kPager = 2;
    const Whose whose = WhoseWindow(window);
    const bool ours = whose == Whose::Ours || whose == Whose::Partners;
    qCDebug(lcActs) << "request for" << Qt::hex << window << Qt::dec << "source" << source << "at"
                    << time << (ours ? "(ours)" : "");
    if (source == kApplication && ours) {
        Asked(window);
    } else if (source == kPager) {
        // A task bar's or pager's, for the user: an act where it takes the user. The switch
        // that answers it is this act, not another.
        m_ledger.PagerRequest(whose, time);
        if (ours) Asked(window);
        if (whose == Whose::Ours) InOwnWindow(window);
        Recount();
    }
}

uint64_t UserActs::Mapped(uint64_t window) {
    if (m_pConnection == nullptr || !IsWindowId(window)) return 0;
    // What the window manager set at an earlier map is not this map's.
    std::erase_if(m_pConnection->managed,
                  [window](const auto& entry) { return entry.first == window; });
    Asked(static_cast<uint32_t>(window));
    return Settle();
}

void UserActs::OnWindowManagerState(uint32_t window, uint32_t time, bool set) {
    Connection& k = *m_pConnection;
    if ((window & ~k.idMask) != k.ownBase) return;
    const bool known = std::any_of(k.managed.begin(), k.managed.end(),
                                   [window](const auto& entry) { return entry.first == window; });
    // The first state after a map is the window manager's taking it on; a later one (a
    // minimise) is not.
    if (!set || known) return;
    k.managed.emplace_back(window, m_ledger.ServerTime(time));
    if (k.managed.size() > kAsked) k.managed.erase(k.managed.begin());
}

bool UserActs::HereWhenManaged(uint64_t window) const {
    if (m_pConnection == nullptr) return false;
    for (const auto& [id, at] : m_pConnection->managed)
        if (id == window) return at != 0 && m_ledger.ViewBefore(at, Now()).Here();
    return false;
}

void UserActs::Forget(uint64_t window) {
    if (m_pConnection != nullptr) std::erase(m_pConnection->asked, static_cast<uint32_t>(window));
}

void UserActs::Asked(uint32_t window) {
    Connection& k = *m_pConnection;
    // The window with the keyboard already: no switch answers it.
    if (window == k.activeWindow ||
        std::find(k.asked.begin(), k.asked.end(), window) != k.asked.end())
        return;
    k.asked.push_back(window);
    if (k.asked.size() > kAsked) k.asked.erase(k.asked.begin());
}

// The window manager's probe. -------------------------------------------------------------

uint64_t UserActs::Settle() {
    if (m_pConnection == nullptr) return 0;
    // Sent now, or once the probe under way is answered: the next number either way.
    const uint64_t covering = m_pConnection->probesSent + 1;
    Probe();
    return covering;
}

bool UserActs::HereWhenAnswered(uint64_t probe) const {
    if (m_pConnection == nullptr || probe == 0) return false;
    // The first answer at or after the probe's number answered it too.
    for (const auto& [number, at] : m_pConnection->answers)
        if (number >= probe) return at != 0 && m_ledger.ViewBefore(at, Now()).Here();
    return false;
}

uint64_t UserActs::Answered() const {
    return m_pConnection != nullptr ? m_pConnection->probesAnswered : 0;
}

void UserActs::Probe() {
    Connection& k = *m_pConnection;
    if (k.probesSent != k.probesAnswered) {
        k.probeAgain = true;
        return;
    }
    xcb_connection_t* c = k.connection;
    xcb_delete_property(c, k.probe, k.frameExtents);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = k.probe;
    message.type = k.requestExtents;
    xcb_send_event(c, 0, k.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    const uint64_t number = ++k.probesSent;
    QTimer::singleShot(kProbeBoundMs, this, [this, number] { Answer(number, 0); });
}

void UserActs::Answer(uint64_t number, uint64_t at) {
    Connection& k = *m_pConnection;
    if (k.probesAnswered >= number) return;
    k.probesAnswered = number;
    k.answers.emplace_back(number, at);
    constexpr std::size_t kAnswersKept = 64;
    if (k.answers.size() > kAnswersKept) k.answers.erase(k.answers.begin());
    if (std::exchange(k.probeAgain, false)) Probe();
    Tell(&UserActs::Settled);
}

// The partners. -----------------------------------------------------------------------------

void UserActs::FollowPartnerWindow(uint64_t window) {
    if (m_pConnection == nullptr || !IsWindowId(window)) return;
    Connection& k = *m_pConnection;
    xcb_connection_t* c = k.connection;
    const auto top = static_cast<uint32_t>(window);
    const std::vector<uint32_t> named =
        xcb_internal::Values(c, top, k.userTimeWindow, XCB_ATOM_WINDOW, 1);
    const uint32_t timeWindow = named.empty() ? top : named[0];
    // Its changes come to this connection from now on, the top's too (a toolkit names its time
    // window once it first stamps, and the top tells what the partner saw).
    if (!k.Followed(top)) k.partnerWindows.push_back(top);
    for (const uint32_t followed : {top, timeWindow})
        SetEvents(c, followed, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    if (std::find(k.watched.begin(), k.watched.end(), top) == k.watched.end())
        k.watched.push_back(top);
    xcb_flush(c);
    const uint32_t base = top & ~k.idMask;
    if (base != k.ownBase &&
        std::find(k.partnerBases.begin(), k.partnerBases.end(), base) == k.partnerBases.end()) {
        k.partnerBases.push_back(base);
        if (k.partnerBases.size() > kFollowed) k.partnerBases.erase(k.partnerBases.begin());
    }
    if (std::find(k.partnerTimeWindows.begin(), k.partnerTimeWindows.end(), timeWindow) ==
        k.partnerTimeWindows.end())
        k.partnerTimeWindows.push_back(timeWindow);
    while (k.partnerWindows.size() > kFollowed) k.partnerWindows.erase(k.partnerWindows.begin());
    while (k.partnerTimeWindows.size() > kFollowed)
        k.partnerTimeWindows.erase(k.partnerTimeWindows.begin());
    ReadPartnerActs(top);
}

void UserActs::OnClientList() {
    Connection& k = *m_pConnection;
    const int64_t partner = PartnerProcess();
    if (partner != k.partnerFollowed) {
        k.partnerFollowed = partner;
        k.partnerWindows.clear();
        k.partnerTimeWindows.clear();
        // What the partner before said it saw goes with it.
        m_ledger.PartnerChanged();
    }
    const std::vector<uint32_t> clients =
        xcb_internal::Values(k.connection, k.root, k.clientList, XCB_ATOM_WINDOW);
    for (const uint32_t client : clients) Watch(client);
    for (const uint32_t client : clients) {
        if (k.Followed(client) || IsOwnTopLevel(client)) continue;
        if ((partner > 0 && IsManagedWindowOf(client, partner)) || NamesThisProcess(client))
            FollowPartnerWindow(client);
    }
}

void UserActs::OnStamp(uint32_t window, uint32_t notified) {
    Connection& k = *m_pConnection;
    const std::vector<uint32_t> values =
        xcb_internal::Values(k.connection, window, k.userTime, XCB_ATOM_CARDINAL, 1);
    if (!values.empty()) {
        m_ledger.PartnerStamp(values[0], notified);
    } else {
        m_ledger.PartnerStampGone(notified);
    }
    Recount();
}

void UserActs::ReadPartnerActs(uint32_t window) {
    Connection& k = *m_pConnection;
    const std::vector<uint32_t> acts =
        xcb_internal::Values(k.connection, window, k.published, XCB_ATOM_CARDINAL, 4);
    if (acts.size() < 3) return;
    m_ledger.PartnerSaw(acts[0], acts[1]);
    if (acts.size() == 4 && acts[3] != 0) m_ledger.PartnerRefused(acts[3]);
    Recount();
}

bool UserActs::NamesThisProcess(uint32_t window) {
    Connection& k = *m_pConnection;
    const std::vector<uint32_t> acts =
        xcb_internal::Values(k.connection, window, k.published, XCB_ATOM_CARDINAL, 3);
    if (acts.size() != 3 || acts[2] == 0 || acts[2] != static_cast<uint32_t>(::getpid()))
        return false;
    // Any client may write a pid: only a program this one started, or the one it works with,
    // is taken at its word.
    const std::vector<int64_t> started = StartedPrograms();
    return std::any_of(started.begin(), started.end(),
                       [window](int64_t pid) { return IsManagedWindowOf(window, pid); }) ||
           (PartnerProcess() > 0 && IsManagedWindowOf(window, PartnerProcess()));
}

void UserActs::Publish(uint64_t window) {
    if (m_pConnection == nullptr) return;
    Connection& k = *m_pConnection;
    // What this program saw, on each of its windows: its partner reads it from them, and the
    // process it works with, by which the partner takes this program's windows for its own.
    // And the last key that reached one of its windows and did nothing there: the partner,
    // which may have read it in a window of this program's that went, counts it elsewhere too.
    const uint32_t acts[4] = {m_view.HereX(), ServerTimeline::ToX(m_view.elsewhere),
                              static_cast<uint32_t>(std::max<int64_t>(PartnerProcess(), 0)),
                              ServerTimeline::ToX(m_ledger.LastRefused())};
    const auto write = [&](uint64_t id) {
        const xcb_void_cookie_t set = xcb_change_property_checked(
            k.connection, XCB_PROP_MODE_REPLACE, static_cast<uint32_t>(id), k.published,
            XCB_ATOM_CARDINAL, 32, 4, acts);
        xcb_discard_reply(k.connection, set.sequence);
    };
    if (window != 0) {
        write(window);
    } else {
        for (const QWindow* own : QGuiApplication::topLevelWindows())
            if (own->handle() != nullptr && own->isVisible())
                write(static_cast<uint64_t>(own->winId()));
    }
    xcb_flush(k.connection);
}

// What is read. -----------------------------------------------------------------------------

void UserActs::Recount() {
    const ActsView view = m_ledger.View(Now());
    NoteUserTime(view.here);
    // The window manager is asked to take the act elsewhere: whoever looks at where it put the
    // windows after that sees what it made of the user's click.
    if (view.elsewhere > m_view.elsewhere) m_elsewhereProbe = Settle();
    if (view.here == m_view.here && view.elsewhere == m_view.elsewhere &&
        view.inPartner == m_view.inPartner)
        return;
    qCDebug(lcActs) << "here" << view.here << (view.inPartner ? "(partner)" : "") << "elsewhere"
                    << view.elsewhere << (view.Away() ? "AWAY" : "");
    m_view = view;
    Publish();
    TellChanged();
}

void UserActs::Tell(void (UserActs::*signal)()) {
    // On the window thread's next turn: whoever listens reads the acts again (a round trip
    // that takes the events queued by then), which must not run into itself.
    QMetaObject::invokeMethod(
        this, [this, signal] { emit(this->*signal)(); }, Qt::QueuedConnection);
}

void UserActs::TellChanged() {
    if (m_bTelling) return;
    m_bTelling = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bTelling = false;
            emit Changed();
        },
        Qt::QueuedConnection);
}

void InstallUserActs(uint32_t startup) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || Installed() != nullptr) return;
    auto* acts = new UserActs(application);
    Installed() = acts;
    if (acts->m_pConnection == nullptr) return;
    UserActs::Connection& k = *acts->m_pConnection;
    // The display's time now is the start, unless the startup notice's time is that of the
    // act that started the program: read with it, as the first time on the acts' line.
    k.startup = startup;
    k.startPending = true;
    acts->AskServerTime();
    acts->Read();
    acts->OnClientList();
}

bool UserIsAway() {
    UserActs* acts = UserActs::Instance();
    return acts != nullptr && acts->Away();
}

}  // namespace ormidon
