#include "platform/window/OpeningRule.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qwindowsysteminterface.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <optional>

#include "platform/ServerTimeline.h"
#include "platform/UserTime.h"
#include "platform/window/MinimisedLayoutHold.h"
#include "platform/window/QtEventTime.h"
#include "platform/window/StartupNotification.h"
#include "platform/window/UserActs.h"
#include "platform/window/Whereabouts.h"
#include "platform/window/WindowListWatch.h"
#include "platform/window/WindowManager.h"
#include "platform/window/WindowManagerSync.h"
#include "platform/window/XcbConnection.h"

namespace ormidon {
namespace {

// What the rule did, for a look at a run: QT_LOGGING_RULES="ormidon.rule.debug=true".
Q_LOGGING_CATEGORY(lcRule, "ormidon.rule", QtWarningMsg)

QPointer<OpeningRule>& Installed() {
    static QPointer<OpeningRule> installed;
    return installed;
}

// How long after the keyboard left a window of this program Qt lets its windows go inactive,
// unless one of them took the keyboard meanwhile (as Qt's own focus-in timer waits).
constexpr int kFocusOutMs = 100;

// Qt's mark of a window that is shown without the keyboard (a user time of 0).
constexpr char kWithoutActivating[] = "_q_showWithoutActivating";

// True for a window that the window manager manages as a window of its own: not a popup, a
// tooltip or another window that it never sees.
bool Managed(const QWindow* window) {
    if (window->parent() != nullptr || window->handle() == nullptr) return false;
    if ((window->flags() & Qt::BypassWindowManagerHint) != 0) return false;
    switch (window->type()) {
        case Qt::Popup:
        case Qt::ToolTip:
        case Qt::Desktop:
        case Qt::ForeignWindow:
        case Qt::SplashScreen:
            return false;
        default:
            return true;
    }
}

// The widget whose window `window` is, if any.
QWidget* WidgetOf(const QWindow* window) {
    const QWidgetList widgets = QApplication::topLevelWidgets();
    const auto found = std::find_if(widgets.begin(), widgets.end(), [&](const QWidget* widget) {
        return widget->windowHandle() == window;
    });
    return found != widgets.end() ? *found : nullptr;
}

// Shows `window`, minimised, again, or minimises it: as its widget asks, so that the two agree.
void SetMinimised(QWindow* window, bool minimised) {
    if (QWidget* widget = WidgetOf(window)) {
        const Qt::WindowStates states = widget->windowState();
        widget->setWindowState(minimised ? states | Qt::WindowMinimized
                                         : states & ~Qt::WindowMinimized);
    } else {
        const Qt::WindowStates states = window->windowStates();
        window->setWindowStates(minimised ? states | Qt::WindowMinimized
                                          : states & ~Qt::WindowMinimized);
    }
}

bool IsTransientType(Qt::WindowType type) {
    return type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool || type == Qt::Drawer;
}

uint64_t IdOf(const QWindow* window) { return static_cast<uint64_t>(window->winId()); }

// The modal window that blocks `window`, when one does: mapped or not (Qt hands the keyboard
// on to a modal window that is still to be mapped once it is).
QWindow* BlockingModal(QWindow* window) {
    QWindow* modal = nullptr;
    if (!QGuiApplicationPrivate::instance()->isWindowBlocked(window, &modal)) return nullptr;
    return modal != nullptr && modal != window ? modal : nullptr;
}

}  // namespace

OpeningRule* OpeningRule::Instance() { return Installed().data(); }

OpeningRule::OpeningRule(QObject* parent) : QObject(parent) {
    if (xcb_connection_t* connection = xcb_internal::Connection()) {
        static constexpr const char* kNames[] = {"WM_STATE", "_NET_WM_STATE", "WM_PROTOCOLS",
                                                 "WM_TAKE_FOCUS"};
        const auto atoms = xcb_internal::Atoms(connection, kNames);
        m_wmState = atoms[0];
        m_netWmState = atoms[1];
        m_protocols = atoms[2];
        m_takeFocus = atoms[3];
    }
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
    if (UserActs* acts = UserActs::Instance()) {
        connect(acts, &UserActs::Changed, this, [this] { Reconsider(); });
        connect(acts, &UserActs::Settled, this, [this] { Reconsider(); });
        // A press in the partner's window that was still to be settled as the window went.
        for (const auto signal : {&UserActs::Changed, &UserActs::Settled})
            connect(acts, signal, this, [this] {
                if (std::exchange(m_handBackUnsettled, false) && m_handBackAsks > 0)
                    KeyboardBackFromPartner();
            });
        connect(acts, &UserActs::PartnerWindowWent, this, [this] {
            m_handBackAsks = kHandBackAsks;
            KeyboardBackFromPartner();
        });
        // A window manager may hand the keyboard on by itself once more after the request,
        // and refuse the request as older than that: asked again, a few times at most.
        connect(acts, &UserActs::HandedOver, this, [this] {
            if (m_handBackAsks > 0) KeyboardBackFromPartner();
        });
        connect(acts, &UserActs::KeyRefused, this, [this](QWindow* window) { KeyRefused(window); });
    }
}

OpeningRule::Tracked* OpeningRule::Find(const QWindow* window) {
    const auto found =
        std::find_if(m_windows.begin(), m_windows.end(),
                     [&](const Tracked& tracked) { return tracked.window == window; });
    return found != m_windows.end() ? &*found : nullptr;
}

const OpeningRule::Tracked* OpeningRule::Find(const QWindow* window) const {
    return const_cast<OpeningRule*>(this)->Find(window);
}

OpeningRule::State OpeningRule::StateOf(const QWindow* window) const {
    const Tracked* tracked = window != nullptr ? Find(window) : nullptr;
    return tracked != nullptr ? tracked->state : State::None;
}

bool WaitsForTheUser(const QWidget* widget) {
    const OpeningRule* rule = OpeningRule::Instance();
    return rule != nullptr && widget != nullptr && widget->windowHandle() != nullptr &&
           rule->Waiting(widget->windowHandle());
}

bool OpeningRule::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            // A window's show event comes right before Qt asks the window manager to map it.
            if (watched->isWindowType()) {
                auto* window = static_cast<QWindow*>(watched);
                if (Managed(window)) Opening(window);
            }
            break;
        case QEvent::ShowToParent:
            // A top-level widget's, right after its window was mapped.
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
                if (QWindow* window = static_cast<QWidget*>(watched)->windowHandle())
                    ShownToParent(window);
            break;
        case QEvent::Hide:
            if (watched->isWindowType()) Hidden(static_cast<QWindow*>(watched));
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void OpeningRule::Opening(QWindow* window) {
    if (xcb_internal::Connection() == nullptr || !WindowManagerRuns()) return;
    UserActs* acts = UserActs::Instance();
    const ActsView view = acts != nullptr ? acts->Read() : ActsView{};
    Tracked* tracked = Find(window);
    if (tracked == nullptr) {
        m_windows.push_back({});
        tracked = &m_windows.back();
        tracked->window = window;
    }
    // Qt asks for the keyboard of a window that is modal as it maps it: not modal until then.
    if (window->isModal()) {
        m_modalAfterShow.emplace_back(window, window->modality());
        window->setModality(Qt::NonModal);
    }
    // The user's start opened the first window, whatever came since.
    tracked->first = m_firstWindowShows && !std::exchange(m_firstOpened, true);
    qCDebug(lcRule) << "opening" << window << (view.Away() ? "away" : "here") << view.here
                    << view.elsewhere << "modal" << (m_modalAfterShow.empty() ? 0 : 1)
                    << (tracked->first ? "first" : "");
    if (view.Away() && !tracked->first)
        OpenAway(window, *tracked);
    else
        Stamp(window, *tracked, view.here);
    // The partner reads the acts, and knows it for this program's, from the window.
    if (acts != nullptr) acts->Publish(IdOf(window));
    WatchTheWindowList();
    // Made modal again, and the map told of, once Qt mapped it: the widget tells right after,
    // a window without one on the window thread's next turn.
    QMetaObject::invokeMethod(
        this,
        [this, window = QPointer<QWindow>(window)] {
            if (window != nullptr) ShownToParent(window);
        },
        Qt::QueuedConnection);
}

void OpeningRule::OpenAway(QWindow* window, Tracked& tracked) {
    tracked.state = State::Waiting;
    tracked.transientParent = window->transientParent();
    tracked.flags = window->flags();
    tracked.withoutActivating = window->property(kWithoutActivating);
    tracked.listed = false;
    // Tied to no window: a window manager minimises the window that a minimised one is for,
    // and raises the one that a modal one is for. And of no type that ties it to a window:
    // Qt would name its client leader, which no window manager shows.
    window->setTransientParent(nullptr);
    if (IsTransientType(window->type()))
        window->setFlags((window->flags() & ~Qt::WindowType_Mask) | Qt::Window);
    window->setProperty(kWithoutActivating, true);
    MapMinimised(window, true);
}

void OpeningRule::Stamp(QWindow* window, Tracked& tracked, uint64_t act) {
    tracked.state = State::Stamped;
    tracked.act = act;
    tracked.transientParent = window->transientParent();
    tracked.flags = window->flags();
    tracked.withoutActivating = window->property(kWithoutActivating);
    // A window shown without the keyboard keeps Qt's user time of 0; others carry the act's.
    if (act == 0 || window->property(kWithoutActivating).toBool()) return;
    const uint32_t before = QtEventTime();
    const uint32_t time = ServerTimeline::ToX(act);
    if (SetQtEventTime(time)) {
        m_qtTimeBefore = before;
        m_qtTimeSet = time;
    }
}

void OpeningRule::ShownToParent(QWindow* window) {
    // Qt's time goes back to where it was, unless an event moved it on meanwhile: what the map
    // was stamped with is no time of Qt's own.
    if (m_qtTimeSet != 0) {
        if (m_qtTimeBefore != 0 && XTimeAfter(m_qtTimeBefore, m_qtTimeSet) &&
            !XTimeAfter(QtEventTime(), m_qtTimeSet))
            SetQtEventTime(m_qtTimeBefore);
        m_qtTimeSet = 0;
        m_qtTimeBefore = 0;
    }
    const auto modal = std::find_if(m_modalAfterShow.begin(), m_modalAfterShow.end(),
                                    [&](const auto& entry) { return entry.first == window; });
    if (modal != m_modalAfterShow.end()) {
        const Qt::WindowModality modality = modal->second;
        m_modalAfterShow.erase(modal);
        if (window->isVisible() && !window->isModal()) {
            window->setModality(modality);
            QGuiApplicationPrivate::showModalWindow(window);
        } else if (!window->isVisible()) {
            window->setModality(modality);
        }
    }
    Tracked* tracked = Find(window);
    // The window manager's switch to it answers the map: no act of the user's. Once it took
    // the map, the rule looks at where it put it.
    UserActs* acts = UserActs::Instance();
    if (tracked != nullptr && tracked->state == State::Stamped && tracked->mapProbe == 0 &&
        acts != nullptr) {
        // The probe goes after the map, which Qt may hold still.
        if (xcb_connection_t* connection = xcb_internal::Connection()) xcb_flush(connection);
        tracked->mapProbe = acts->Mapped(IdOf(window));
    }
    // The partner reads the acts from the window.
    if (acts != nullptr && window->isVisible()) acts->Publish(IdOf(window));
    if (lcRule().isDebugEnabled() && window->handle() != nullptr) {
        xcb_connection_t* c = xcb_internal::Connection();
        static constexpr const char* kNames[] = {"_NET_WM_USER_TIME_WINDOW", "_NET_WM_USER_TIME"};
        const auto atoms = xcb_internal::Atoms(c, kNames);
        const auto id = static_cast<xcb_window_t>(IdOf(window));
        const auto named = xcb_internal::Values(c, id, atoms[0], XCB_ATOM_WINDOW, 1);
        const auto time =
            xcb_internal::Values(c, named.empty() ? id : named[0], atoms[1], XCB_ATOM_CARDINAL, 1);
        qCDebug(lcRule) << "shown" << window << "user time"
                        << (time.empty() ? -1 : int64_t(time[0])) << "Qt time" << QtEventTime();
    }
}

void OpeningRule::Hidden(QWindow* window) {
    std::erase_if(m_modalAfterShow, [&](const auto& entry) {
        if (entry.first != window) return false;
        window->setModality(entry.second);
        return true;
    });
    const auto found =
        std::find_if(m_windows.begin(), m_windows.end(),
                     [&](const Tracked& tracked) { return tracked.window == window; });
    if (window->handle() != nullptr)
        if (UserActs* acts = UserActs::Instance()) acts->Forget(IdOf(window));
    if (found == m_windows.end()) return;
    // Shown again later, it opens by the rule, as the user is then: not minimised for good.
    if (found->qtMinimised) SetMinimised(window, false);
    if (found->state == State::Waiting) {
        MapMinimised(window, false);
        window->setFlags(found->flags);
        window->setTransientParent(found->transientParent);
        window->setProperty(kWithoutActivating, found->withoutActivating);
    }
    m_windows.erase(found);
}

bool OpeningRule::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || message == nullptr) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
        case XCB_FOCUS_IN: {
            const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
            if (focus->detail == XCB_NOTIFY_DETAIL_POINTER) return false;
            QWindow* window = OwnTopLevelWindow(focus->event);
            QWindow* modal = window != nullptr ? BlockingModal(window) : nullptr;
            qCDebug(lcRule) << "focus in" << Qt::hex << focus->event << "modal" << modal;
            if (modal == nullptr) return false;
            // Qt would hand the keyboard on to the modal window at its own time: the rule does,
            // where the user is here. Qt does nothing else with a blocked window's focus.
            TakeRelay(static_cast<uint32_t>(IdOf(modal)), true);
            return true;
        }
        case XCB_FOCUS_OUT: {
            const auto* focus = static_cast<const xcb_focus_out_event_t*>(message);
            if (focus->detail == XCB_NOTIFY_DETAIL_POINTER) return false;
            QWindow* window = OwnTopLevelWindow(focus->event);
            if (window == nullptr || BlockingModal(window) == nullptr) return false;
            // Qt would hand the keyboard on to the modal window, from whichever program the user
            // went to: it only lets go of it, as Qt does when no window of its takes it next.
            qCDebug(lcRule) << "focus out of a blocked window" << Qt::hex << focus->event;
            TakeRelay(0, false);
            return true;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* offer = static_cast<const xcb_client_message_event_t*>(message);
            if (offer->type != m_protocols || offer->format != 32 ||
                offer->data.data32[0] != m_takeFocus)
                return false;
            QWindow* window = OwnTopLevelWindow(offer->window);
            QWindow* modal = window != nullptr ? BlockingModal(window) : nullptr;
            if (modal == nullptr) return false;
            // The window manager offers a blocked window the keyboard: Qt would hand it on at
            // the window manager's time.
            TakeRelay(static_cast<uint32_t>(IdOf(modal)), true);
            return true;
        }
        case XCB_PROPERTY_NOTIFY: {
            // Qt does not learn that a waiting window is minimised: it would show it again as
            // soon as it moves or sizes it (a layout that grows, a placement).
            const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
            if (property->atom != m_wmState && property->atom != m_netWmState) return false;
            return std::any_of(m_windows.begin(), m_windows.end(), [&](const Tracked& tracked) {
                return tracked.state == State::Waiting && tracked.window != nullptr &&
                       tracked.window->handle() != nullptr &&
                       IdOf(tracked.window) == property->window;
            });
        }
        default:
            return false;
    }
}

void OpeningRule::TakeRelay(uint32_t modal, bool in) {
    if (!in) {
        // Qt lets its windows go inactive a moment after the keyboard left them, unless one of
        // them takes it meanwhile (a switch between two windows of this program).
        const QPointer<QWindow> before = QGuiApplication::focusWindow();
        QTimer::singleShot(kFocusOutMs, this, [before] {
            if (QGuiApplication::focusWindow() != before || before == nullptr || FocusInOwnWindow())
                return;
            QWindowSystemInterface::handleWindowActivated(nullptr, Qt::ActiveWindowFocusReason);
        });
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [modal] {
            QWindow* window = OwnTopLevelWindow(modal);
            if (window == nullptr || !window->isVisible() || WaitsForTheUser(WidgetOf(window)) ||
                (window->windowStates() & Qt::WindowMinimized) != 0)
                return;
            GiveKeyboardTo(modal);
        },
        Qt::QueuedConnection);
}

void OpeningRule::WatchTheWindowList() {
    if (m_pWatch != nullptr) return;
    m_pWatch = new WindowListWatch(this);
    connect(m_pWatch, &WindowListWatch::Changed, this, [this](int what) {
        if ((what & (WindowListWatch::kWindowList | WindowListWatch::kActiveWindow |
                     WindowListWatch::kStacking)) == 0)
            return;
        // The window manager may have taken a window on since it was last looked at.
        if (UserActs* acts = UserActs::Instance();
            acts != nullptr && (what & WindowListWatch::kWindowList) != 0 &&
            std::any_of(m_windows.begin(), m_windows.end(),
                        [](const Tracked& tracked) { return tracked.state == State::Stamped; }))
            acts->Settle();
        Reconsider();
    });
}

void OpeningRule::Reconsider() {
    std::erase_if(m_windows, [](const Tracked& tracked) { return tracked.window.isNull(); });
    if (xcb_internal::Connection() == nullptr || !WindowManagerRuns()) return;
    UserActs* acts = UserActs::Instance();
    const ActsView view = acts != nullptr ? acts->Read() : ActsView{};
    const uint64_t answered = acts != nullptr ? acts->Answered() : 0;
    // The window manager took the map of `tracked`.
    const auto taken = [answered](const Tracked& tracked) {
        return tracked.mapProbe != 0 && answered >= tracked.mapProbe;
    };
    // Marked for the user's attention once the window manager took it on: before, nothing
    // would keep the mark.
    for (Tracked& tracked : m_windows) {
        if (tracked.state != State::Waiting || tracked.listed || !tracked.window->isVisible())
            continue;
        const uint64_t id = IdOf(tracked.window);
        if (!IsManagedWindowOf(id, ::getpid())) continue;
        tracked.listed = true;
        AskForAttention(id);
    }
    const std::optional<KeyboardHolder> holder = KeyboardHolderNow();
    const uint64_t active = holder ? holder->window : 0;
    if (view.Here()) {
        // Brought back one by one: each may change what the others find.
        for (std::size_t i = 0; i < m_windows.size(); ++i) {
            Tracked& tracked = m_windows[i];
            if (tracked.window == nullptr || !tracked.window->isVisible()) continue;
            if (tracked.state == State::Waiting) {
                BringBack(tracked);
            } else if (tracked.state == State::Stamped &&
                       (taken(tracked) || (tracked.act != 0 && view.here > tracked.act))) {
                // The window manager took its map with the user here, or the user acted here
                // since: where it is is the user's from now on.
                tracked.state = State::Open;
                if (std::exchange(tracked.keyboardAfterMap, false) && taken(tracked))
                    GiveKeyboardTo(IdOf(tracked.window));
            }
        }
        UncoverMinimisedModal();
        // Back in a window of this program: its attention mark goes.
        if (active != m_lastActive && IsOwnTopLevel(active) && AsksForAttention(active))
            ClearDemandsAttention(active);
    } else if (acts != nullptr && acts->Resolved() && answered >= acts->ElsewhereCoveredBy()) {
        // The window manager took the user's act elsewhere, and the map. One that it took
        // before the user left is where the user saw it; one it showed over the program the
        // user went to meanwhile waits for the user.
        for (Tracked& tracked : m_windows) {
            if (tracked.state != State::Stamped || tracked.window == nullptr ||
                !tracked.window->isVisible() || !taken(tracked))
                continue;
            tracked.keyboardAfterMap = false;
            // Taken on, as the display saw it, with the user here; or so when the window
            // manager answered the probe that followed the map.
            if (acts->HereWhenManaged(IdOf(tracked.window)) ||
                acts->HereWhenAnswered(tracked.mapProbe))
                tracked.state = State::Open;
            else
                Uncover(tracked);
        }
    }
    m_lastActive = static_cast<uint32_t>(active);
    const bool tracking =
        std::any_of(m_windows.begin(), m_windows.end(), [](const Tracked& tracked) {
            return tracked.state == State::Stamped || tracked.state == State::Waiting;
        });
    if (!tracking && m_pWatch != nullptr) {
        // It may be telling of a change right now.
        disconnect(m_pWatch, nullptr, this, nullptr);
        m_pWatch->deleteLater();
        m_pWatch = nullptr;
    }
}

void OpeningRule::Uncover(Tracked& tracked) {
    QWindow* window = tracked.window;
    const uint64_t id = IdOf(window);
    // Not taken on yet: looked at again once the window manager lists it.
    if (!IsManagedWindowOf(id, ::getpid())) return;
    if (tracked.first) {
        // The start's window stays where the window manager put it: up from now on, and
        // marked for the user's attention where another program's window has the keyboard,
        // with the urgency hint too: a window manager may mark only a covered window.
        tracked.state = State::Open;
        const std::optional<KeyboardHolder> holder = KeyboardHolderNow();
        if (!holder || !IsOwnTopLevel(holder->window)) MarkForAttention(WidgetOf(window));
        qCDebug(lcRule) << "first window" << window << "left where the window manager put it";
        return;
    }
    // It waits for the user from now on: it comes up (with the keyboard) once the user is
    // back, as a window that opened away does.
    tracked.state = State::Waiting;
    tracked.listed = true;
    if ((window->windowStates() & Qt::WindowMinimized) != 0 || IsMinimisedOrWithdrawn(id)) {
        tracked.qtMinimised = (window->windowStates() & Qt::WindowMinimized) != 0;
        return;
    }
    qCDebug(lcRule) << "uncover" << window;
    // Shown over the program the user is in, given the keyboard, or beneath it: minimised as
    // its widget asks (Qt knows it is), and it asks for the user's attention. Left beneath in
    // the normal state, it would come over that program with any restack of the window
    // manager's, and the task bar would not tell it waits.
    tracked.shownAway = true;
    // Tied to no window while it waits: a window manager gives the keyboard of a window that
    // goes to the window it is for (metacity), not back to the program the user is in.
    if (window->transientParent() != nullptr) {
        tracked.transientParent = window->transientParent();
        tracked.untied = true;
        window->setTransientParent(nullptr);
        DropTransientParent(window);
    }
    SetMinimised(window, true);
    AskForAttention(id);
    tracked.qtMinimised = true;
}

void OpeningRule::KeyRefused(QWindow* window) {
    if (window == nullptr) return;
    Tracked* tracked = Find(window);
    // Only a window still opening: one the user had up before stays where it is (the window
    // manager handed it the keyboard as another window went).
    if (tracked == nullptr || tracked->state != State::Stamped || !window->isVisible()) return;
    qCDebug(lcRule) << "key refused in" << window << "as it opens";
    Uncover(*tracked);
}

void OpeningRule::BringBack(Tracked& tracked) {
    QWindow* window = tracked.window;
    const uint64_t id = IdOf(window);
    // Read right before what is asked below: the user may have gone again since the acts were
    // last read (each window brought back before this one made round trips).
    UserActs* acts = UserActs::Instance();
    if (acts == nullptr) return;
    const ActsView view = acts->Read();
    if (view.Away()) return;
    // Watched as a window that opens: the user may leave again before the window manager
    // takes what is asked below, which some grant whatever came since.
    tracked.state = State::Stamped;
    tracked.act = view.here;
    const bool qtMinimised = std::exchange(tracked.qtMinimised, false);
    const bool shownAway = std::exchange(tracked.shownAway, false);
    if (!shownAway) {
        // Mapped normally from now on, the next show included, with its type, ties and
        // modality as Qt has them, before it comes up over the window it is for.
        MapMinimised(window, false);
        window->setFlags(tracked.flags);
        if (tracked.transientParent != nullptr) {
            window->setTransientParent(tracked.transientParent);
            WriteTransientParent(window);
        }
        window->setProperty(kWithoutActivating, tracked.withoutActivating);
    }
    // Through a window of this program the keyboard comes with it; through the partner's, the
    // partner keeps it, unless the partner leaves it to this program's windows.
    const bool keyboard =
        !tracked.withoutActivating.toBool() && (!view.inPartner || m_keyboardThroughPartner);
    if (std::exchange(tracked.untied, false) && tracked.transientParent != nullptr) {
        window->setTransientParent(tracked.transientParent);
        WriteTransientParent(window);
    }
    // The window manager's switch to it answers the map.
    acts->Mapped(id);
    if (qtMinimised)
        SetMinimised(window, false);
    else if (!shownAway)
        MapAgain(window);
    // The keyboard once the window manager took the map: a request sent with the map would
    // reach it after a press the user made as it showed the window.
    tracked.keyboardAfterMap = keyboard;
    if (tracked.listed) ClearDemandsAttention(id);
    // Taken once the window manager answered a probe sent after all of it.
    if (xcb_connection_t* connection = xcb_internal::Connection()) xcb_flush(connection);
    tracked.mapProbe = acts->Settle();
    emit CameBack(window);
}

void OpeningRule::UncoverMinimisedModal() {
    QWindow* modal = QGuiApplication::modalWindow();
    if (modal == nullptr || !modal->isVisible() || Waiting(modal) || !Managed(modal)) return;
    if ((modal->windowStates() & Qt::WindowMinimized) == 0) return;
    // Read right before the window comes up.
    UserActs* acts = UserActs::Instance();
    if (acts == nullptr) return;
    const ActsView view = acts->Read();
    if (view.Away()) return;
    // Only as the user acts here in a window of this program's: the window comes up with it.
    if (view.inPartner && !m_keyboardThroughPartner) return;
    const uint64_t id = IdOf(modal);
    SetMinimised(modal, false);
    GiveKeyboardTo(id);
}

void OpeningRule::KeyboardBackFromPartner() {
    if (UserActs::Instance() == nullptr || !WindowManagerRuns()) return;
    // Looked at once the window manager handed the keyboard on (in one step or two).
    AfterTheWindowManager(this, [this] {
        UserActs* acts = UserActs::Instance();
        if (acts == nullptr || m_handBackAsks <= 0) return;
        // Only with the user in it: the window manager's hand-over is then no act of the
        // user's, and the keyboard goes back to the window of this program the user was in
        // before, not to another program's the window manager finds in its history. Done once
        // one of this program's windows has it.
        const ActsView view = acts->Read();
        qCDebug(lcRule) << "partner window went; resolved" << acts->Resolved() << "away"
                        << view.Away() << "in partner" << view.inPartner;
        // The press that closed it may be the user's there still (the partner's stamp not
        // read yet): looked at again once it is settled.
        if (!acts->Resolved()) {
            m_handBackUnsettled = true;
            return;
        }
        const std::optional<KeyboardHolder> holder = KeyboardHolderNow();
        if (view.Away() || !view.inPartner || (holder && IsOwnTopLevel(holder->window))) {
            m_handBackAsks = 0;
            return;
        }
        --m_handBackAsks;
        // Minimised as the display has it now: Qt may not have taken the user's minimise yet.
        const uint64_t back = acts->LastOwnWindowOfTheUser([](uint64_t id) {
            const QWindow* window = OwnTopLevelWindow(id);
            return window != nullptr && window->isVisible() &&
                   (window->windowStates() & Qt::WindowMinimized) == 0 &&
                   !WaitsForTheUser(WidgetOf(window)) && !IsMinimisedOrWithdrawn(id);
        });
        qCDebug(lcRule) << "partner window went; keyboard back to" << Qt::hex << back;
        if (back != 0) GiveKeyboardTo(back);
    });
}

void InstallOpeningRule(uint32_t startup) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || Installed() != nullptr) return;
    InstallUserActs(startup);
    InstallStartupNotification();
    InstallMinimisedLayoutHold();
    Installed() = new OpeningRule(application);
}

}  // namespace ormidon
