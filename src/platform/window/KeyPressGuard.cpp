#include "platform/window/KeyPressGuard.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ormidon {
namespace {

// The key of an event: its scan code where the display gives one (the same for press,
// repeats and release whatever the modifiers make of the key), otherwise Qt's key.
uint64_t KeyOf(const QKeyEvent& event) {
    if (event.nativeScanCode() != 0) return event.nativeScanCode();
    return (uint64_t{1} << 32) | static_cast<uint32_t>(event.key());
}

// The top-level window that a shortcut's key event is for.
const QWindow* WindowOf(QObject* receiver) {
    if (auto* window = qobject_cast<QWindow*>(receiver)) return window;
    if (receiver->isWidgetType()) return static_cast<QWidget*>(receiver)->window()->windowHandle();
    return nullptr;
}

}  // namespace

KeyPressGuard::KeyPressGuard(QObject* parent) : QObject(parent) {
    if (parent != nullptr) parent->installEventFilter(this);
}

bool KeyPressGuard::PressedIn(uint64_t key, const QWindow* window) const {
    const auto held = m_held.find(key);
    return held != m_held.end() && window != nullptr && held->second.window == window;
}

bool KeyPressGuard::Repeats(uint64_t key, const QKeyEvent& event) const {
    if (event.isAutoRepeat()) return true;
    // A display that repeats a held key as release and press of the same moment, where the
    // pair did not arrive together, gives them without the repeat's mark. Only the display's
    // own keys (those with a scan code) come so.
    const auto held = m_held.find(key);
    return held != m_held.end() && held->second.released && event.nativeScanCode() != 0 &&
           event.timestamp() != 0 && event.timestamp() == held->second.releasedAt;
}

bool KeyPressGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const uint64_t id = KeyOf(*key);
    // A shortcut is tried before its key reaches the window: a repeat that the window would
    // not take must not trigger one either. Accepted, the override keeps the shortcut out.
    if (type == QEvent::ShortcutOverride) {
        const QWindow* target = WindowOf(watched);
        // A window that closed takes nothing more: not even a shortcut.
        if (target != nullptr && !target->isVisible()) {
            key->accept();
            return true;
        }
        if (!Repeats(id, *key) || PressedIn(id, target)) return false;
        key->accept();
        return true;
    }
    // Each key event of the display goes to the window with the keyboard first, and from
    // there to its widgets: it is judged there, once.
    auto* window = qobject_cast<QWindow*>(watched);
    if (window == nullptr || !event->spontaneous()) return false;
    // The display may still hand a window that closed (on a press of the key) what it had
    // queued for it: its repeats and release act nowhere.
    if (!window->isVisible()) return true;
    if (type == QEvent::KeyPress) {
        if (!Repeats(id, *key)) {
            m_held[id] = Held{window, false, 0};
            return false;
        }
        m_held[id].released = false;
        return !PressedIn(id, window);
    }
    const bool ours = PressedIn(id, window);
    if (!key->isAutoRepeat()) {
        // Kept: a press of the same moment is the key's repeat, not a press of its own.
        Held& held = m_held[id];
        held.released = true;
        held.releasedAt = key->timestamp();
    }
    return !ours;
}

void InstallKeyPressGuard() {
    static QPointer<KeyPressGuard> installed;
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || installed != nullptr) return;
    installed = new KeyPressGuard(application);
}

}  // namespace ormidon
