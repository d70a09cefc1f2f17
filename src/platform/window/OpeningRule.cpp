#include "platform/window/OpeningRule.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qwindow_p.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "platform/UserTime.h"
#include "platform/window/QtEventTime.h"
#include "platform/window/StartupNotification.h"
#include "platform/window/UserTimeWatch.h"
#include "platform/window/Whereabouts.h"
#include "platform/window/WindowListWatch.h"
#include "platform/window/WindowManager.h"
#include "platform/window/WindowManagerSync.h"
#include "platform/window/XcbConnection.h"

namespace ormidon {
namespace {

QPointer<OpeningRule>& Installed() {
    static QPointer<OpeningRule> installed;
    return installed;
}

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

// Shows `window`, minimised, again: as its widget asks, so that the two agree.
void Unminimise(QWindow* window) {
    if (QWidget* widget = WidgetOf(window))
        widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
    else
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
}

// Minimises `window` as its widget asks, so that the two agree.
void Minimise(QWindow* window) {
    if (QWidget* widget = WidgetOf(window))
        widget->setWindowState(widget->windowState() | Qt::WindowMinimized);
    else
        window->setWindowStates(window->windowStates() | Qt::WindowMinimized);
}

bool IsTransientType(Qt::WindowType type) {
    return type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool || type == Qt::Drawer;
}

}  // namespace

OpeningRule* OpeningRule::Instance() { return Installed().data(); }

OpeningRule::OpeningRule(QObject* parent) : QObject(parent) {
    if (xcb_connection_t* connection = xcb_internal::Connection()) {
        static constexpr const char* kNames[] = {"WM_STATE", "_NET_WM_STATE"};
        const auto atoms = xcb_internal::Atoms(connection, kNames);
        m_wmState = atoms[0];
        m_netWmState = atoms[1];
    }
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
    if (UserTimeWatch* watch = UserTimeWatch::Instance())
        connect(watch, &UserTimeWatch::ActiveWindowChanged, this, [this] { OnDisplayChange(); });
}

bool WaitsForTheUser(const QWidget* widget) {
    const OpeningRule* rule = OpeningRule::Instance();
    return rule != nullptr && widget != nullptr && widget->windowHandle() != nullptr &&
           rule->Waiting(widget->windowHandle());
}

bool OpeningRule::Waiting(const QWindow* window) const {
    return std::any_of(m_away.begin(), m_away.end(),
                       [&](const Away& away) { return away.window == window; });
}

bool OpeningRule::eventFilter(QObject* watched, QEvent* event) {
    // A window's show event comes right before Qt asks the window manager to map it.
    if (event->type() == QEvent::Show && watched->isWindowType()) {
        auto* window = static_cast<QWindow*>(watched);
        if (Managed(window)) Opening(window);
    }
    return QObject::eventFilter(watched, event);
}

void OpeningRule::Opening(QWindow* window) {
    if (xcb_internal::Connection() == nullptr || !WindowManagerRuns()) return;
    std::erase_if(m_away,
                  [&](const Away& away) { return away.window.isNull() || away.window == window; });
    const Whereabouts where = ReadWhereabouts();
    if (where.Away())
        OpenAway(window);
    else
        Stamp(window);
}

void OpeningRule::OpenAway(QWindow* window) {
    Away away{window, window->transientParent(), window->flags(),
              window->property(kWithoutActivating)};
    // Tied to no window: a window manager minimises the window that a minimised one is for,
    // and raises the one that a modal one is for. And of no type that ties it to a window:
    // Qt would name its client leader, which no window manager shows.
    window->setTransientParent(nullptr);
    if (IsTransientType(window->type()))
        window->setFlags((window->flags() & ~Qt::WindowType_Mask) | Qt::Window);
    window->setProperty(kWithoutActivating, true);
    MapMinimised(window, true);
    m_away.push_back(away);
    WatchTheWindowList();
}

void OpeningRule::Stamp(QWindow* window) {
    // A window shown without the keyboard keeps Qt's user time of 0.
    if (window->property(kWithoutActivating).toBool()) return;
    const uint32_t user = LastUserTime();
    if (user == 0) return;
    const uint32_t before = QtEventTime();
    const bool set = SetQtEventTime(user);
    if (!set) return;
    m_mapping.push_back(static_cast<uint32_t>(window->winId()));
    RestoreQtTimeLater(before, user);
}

void OpeningRule::RestoreQtTimeLater(uint32_t before, uint32_t set) {
    if (before == 0 || !XTimeAfter(before, set)) return;
    QMetaObject::invokeMethod(
        this,
        [before, set] {
            // Unless an event moved it on meanwhile.
            if (!XTimeAfter(QtEventTime(), set)) SetQtEventTime(before);
        },
        Qt::QueuedConnection);
}

bool OpeningRule::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || message == nullptr) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) == XCB_FOCUS_OUT) {
        KeepFocusRelayFromOtherPrograms(static_cast<const xcb_focus_out_event_t*>(message)->event);
        return false;
    }
    if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && !m_away.empty()) {
        // Qt does not learn that a waiting window is minimised: it would show it again as
        // soon as it moves or sizes it (a layout that grows, a placement).
        const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
        if (property->atom == m_wmState || property->atom == m_netWmState)
            return std::any_of(m_away.begin(), m_away.end(), [&](const Away& away) {
                return away.window != nullptr && away.window->handle() != nullptr &&
                       away.window->winId() == property->window;
            });
        return false;
    }
    if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) return false;
    const auto* map = static_cast<const xcb_map_notify_event_t*>(message);
    const auto withoutKeyboard =
        std::find(m_mapWithoutKeyboard.begin(), m_mapWithoutKeyboard.end(), map->window);
    if (withoutKeyboard != m_mapWithoutKeyboard.end()) {
        m_mapWithoutKeyboard.erase(withoutKeyboard);
        DisarmQtActivation(map->window);
        return false;
    }
    const auto at = std::find(m_mapping.begin(), m_mapping.end(), map->window);
    if (at == m_mapping.end()) return false;
    m_mapping.erase(at);
    const Whereabouts where = ReadWhereabouts();
    if (where.Here()) {
        // Qt asks the keyboard for the window now (a modal one, or one whose widget took the
        // keyboard as it showed), at its time: the user's.
        const uint32_t user = LastUserTime();
        const uint32_t before = QtEventTime();
        if (user != 0 && SetQtEventTime(user)) RestoreQtTimeLater(before, user);
        KeyboardAsked();
        return false;
    }
    // The user went elsewhere (or is on the way) as it was mapped: Qt's request is not made,
    // and the window comes up (with the keyboard, as Back) once the user is back.
    DisarmQtActivation(map->window);
    if (where.Away()) {
        if (QWindow* window = OwnTopLevelWindow(map->window)) {
            m_mappedAway.emplace_back(window);
            WatchTheWindowList();
            // Another program's window has the keyboard: shown over it, it waits for the user
            // minimised, as a window that opens away does.
            if (where.other != 0) WaitMinimised(window);
        }
    }
    return false;
}

void OpeningRule::WaitMinimised(QWindow* window) {
    QMetaObject::invokeMethod(
        this,
        [window = QPointer<QWindow>(window)] {
            // Only while the user is still in another program (read again as it is asked),
            // and only over that program's window: one that opened beneath it stays there.
            if (window == nullptr || !window->isVisible() ||
                (window->windowStates() & Qt::WindowMinimized) != 0)
                return;
            const Whereabouts where = ReadWhereabouts();
            const auto id = static_cast<uint64_t>(window->winId());
            if (where.other == 0) return;
            const std::vector<uint64_t> stacking = StackingOrder();
            const auto self = std::find(stacking.begin(), stacking.end(), id);
            const auto other = std::find(stacking.begin(), stacking.end(), where.other);
            if (self == stacking.end() || other == stacking.end() || self < other) return;
            Minimise(window);
            AskForAttention(id);
        },
        Qt::QueuedConnection);
}

void OpeningRule::DisarmQtActivation(uint32_t id) {
    QWindow* window = OwnTopLevelWindow(id);
    if (window == nullptr) return;
    // Qt asks the keyboard for a window it was asked to activate before it was mapped as it
    // handles its map, right after this: by the window manager, or, for a window it takes
    // for one that no window manager sees, from the display itself at its time. Taken for
    // such a window at a time long past, which the display refuses (it took a later change of
    // the keyboard), it asks nothing that holds. As it was, right after.
    QWindowPrivate* qwindow = QWindowPrivate::get(window);
    const bool bypassed = (qwindow->windowFlags & Qt::X11BypassWindowManagerHint) != 0;
    qwindow->windowFlags |= Qt::X11BypassWindowManagerHint;
    const uint32_t before = QtEventTime();
    SetQtEventTime(1);
    QMetaObject::invokeMethod(
        this,
        [window = QPointer<QWindow>(window), bypassed, before] {
            if (window != nullptr && !bypassed)
                QWindowPrivate::get(window)->windowFlags &= ~Qt::X11BypassWindowManagerHint;
            if (!XTimeAfter(QtEventTime(), 1)) SetQtEventTime(before);
        },
        Qt::QueuedConnection);
}

void OpeningRule::KeepFocusRelayFromOtherPrograms(uint32_t window) {
    // Qt hands the keyboard of a window that a modal window blocks on to the modal window
    // (it asks the window manager for it) also as that window loses the keyboard: to another
    // program the user switched to. The modal windows are not modal for Qt while it takes this
    // loss, and are again right after.
    if (QGuiApplication::modalWindow() == nullptr || !IsOwnTopLevel(window)) return;
    // The keyboard went to a window of this program: Qt's hand-on stays within it.
    if (FocusInOwnWindow()) return;
    std::vector<std::pair<QPointer<QWindow>, Qt::WindowModality>> suspended;
    for (QWindow* modal : QGuiApplication::topLevelWindows())
        if (modal->isVisible() && modal->isModal()) {
            suspended.emplace_back(modal, modal->modality());
            modal->setModality(Qt::NonModal);
        }
    QMetaObject::invokeMethod(
        this,
        [suspended] {
            for (const auto& [modal, modality] : suspended) {
                if (modal == nullptr) continue;
                if (modal->isVisible()) {
                    modal->setModality(modality);
                } else {
                    // Hidden meanwhile, as a window that Qt took for not modal: Qt keeps it
                    // among its modal windows.
                    modal->setModality(modality);
                    QGuiApplicationPrivate::hideModalWindow(modal);
                }
            }
        },
        Qt::QueuedConnection);
}

void OpeningRule::WatchTheWindowList() {
    if (m_pWatch != nullptr) return;
    m_pWatch = new WindowListWatch(this);
    connect(m_pWatch, &WindowListWatch::Changed, this, [this](int what) {
        if ((what & (WindowListWatch::kWindowList | WindowListWatch::kActiveWindow)) != 0)
            OnDisplayChange();
    });
}

void OpeningRule::OnDisplayChange() {
    std::erase_if(m_away, [](const Away& away) { return away.window.isNull(); });
    // Marked for the user's attention once the window manager took it on: before, nothing
    // would keep the mark.
    for (Away& away : m_away) {
        if (away.listed || !away.window->isVisible()) continue;
        const auto id = static_cast<uint64_t>(away.window->winId());
        if (!IsManagedWindowOf(id, ::getpid())) continue;
        away.listed = true;
        AskForAttention(id);
    }
    const Whereabouts where = ReadWhereabouts();
    if (where.Here()) {
        // Brought back one by one: each may change what the others find.
        std::vector<Away> back;
        back.swap(m_away);
        for (Away& away : back)
            if (away.window != nullptr && away.window->isVisible()) BringBack(away, where);
        std::vector<QPointer<QWindow>> mapped;
        mapped.swap(m_mappedAway);
        for (const QPointer<QWindow>& window : mapped)
            if (window != nullptr && window->isVisible()) {
                if (where.ours || (where.partner && m_keyboardThroughPartner))
                    GiveKeyboardTo(static_cast<uint64_t>(window->winId()));
                emit CameBack(window);
            }
    }
    if (where.ours && !where.switching) {
        UncoverMinimisedModal(where);
        const auto active = static_cast<uint32_t>(where.window);
        if (active != m_lastActive && AsksForAttention(where.window))
            ClearDemandsAttention(where.window);
    }
    m_lastActive = static_cast<uint32_t>(where.window);
    std::erase_if(m_mappedAway, [](const QPointer<QWindow>& window) { return window.isNull(); });
    if (m_away.empty() && m_mappedAway.empty() && m_pWatch != nullptr) {
        // It may be telling of a change right now.
        disconnect(m_pWatch, nullptr, this, nullptr);
        m_pWatch->deleteLater();
        m_pWatch = nullptr;
    }
}

void OpeningRule::BringBack(Away& away, const Whereabouts& where) {
    QWindow* window = away.window;
    // Mapped normally from now on, the next show included.
    MapMinimised(window, false);
    // Its type, ties and modality as Qt has them, before it comes up over the window it is for.
    window->setFlags(away.flags);
    if (away.transientParent != nullptr) {
        window->setTransientParent(away.transientParent);
        WriteTransientParent(window);
    }
    window->setProperty(kWithoutActivating, away.withoutActivating);
    const auto id = static_cast<uint64_t>(window->winId());
    // Through a window of this program the keyboard comes with it (a window manager shows a
    // minimised window as it gives it the keyboard); through the partner's, the partner keeps
    // it, unless the partner leaves it to this program's windows: then Qt's own request at the
    // map is not made either.
    const bool withoutKeyboard = away.withoutActivating.toBool();
    const bool keyboard =
        !withoutKeyboard && (where.ours || (where.partner && m_keyboardThroughPartner));
    if (!keyboard) m_mapWithoutKeyboard.push_back(static_cast<uint32_t>(id));
    MapAgain(window);
    if (keyboard) GiveKeyboardTo(id);
    if (away.listed) ClearDemandsAttention(id);
    emit CameBack(window);
}

void OpeningRule::UncoverMinimisedModal(const Whereabouts& where) {
    QWindow* modal = QGuiApplication::modalWindow();
    if (modal == nullptr || !modal->isVisible() || Waiting(modal) || !Managed(modal)) return;
    if ((modal->windowStates() & Qt::WindowMinimized) == 0) return;
    const auto id = static_cast<uint64_t>(modal->winId());
    if (where.window == id) return;
    Unminimise(modal);
    GiveKeyboardTo(id);
}

void InstallOpeningRule() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || Installed() != nullptr) return;
    InstallUserTimeWatch();
    InstallStartupNotification();
    Installed() = new OpeningRule(application);
}

}  // namespace ormidon
