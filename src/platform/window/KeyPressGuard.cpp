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
    const auto pressed = m_pressedIn.find(key);
    return pressed != m_pressedIn.end() && window != nullptr && pressed->second == window;
}

bool KeyPressGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A shortcut is tried before its key reaches the window: a repeat that the window would
    // not take must not trigger one either. Accepted, the override keeps the shortcut out.
    if (type == QEvent::ShortcutOverride) {
        if (!key->isAutoRepeat() || PressedIn(KeyOf(*key), WindowOf(watched))) return false;
        key->accept();
        return true;
    }
    // Each key event of the display goes to the window with the keyboard first, and from
    // there to its widgets: it is judged there, once.
    auto* window = qobject_cast<QWindow*>(watched);
    if (window == nullptr || !event->spontaneous()) return false;
    const uint64_t id = KeyOf(*key);
    if (type == QEvent::KeyPress && !key->isAutoRepeat()) {
        m_pressedIn[id] = window;
        return false;
    }
    const bool ours = PressedIn(id, window);
    if (type == QEvent::KeyRelease && !key->isAutoRepeat()) m_pressedIn.erase(id);
    return !ours;
}

void InstallKeyPressGuard() {
    static QPointer<KeyPressGuard> installed;
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || installed != nullptr) return;
    installed = new KeyPressGuard(application);
}

}  // namespace ormidon
