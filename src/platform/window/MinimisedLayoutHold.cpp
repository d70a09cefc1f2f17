/*
 * Eats layout requests of a visible, minimised top-level widget, remembering each such widget once
 * by a guarded pointer; when a later window state change finds it no longer minimised, it is
 * forgotten and a fresh layout request is posted to it. Window state changes themselves always
 * pass on.
 */
#include "platform/window/MinimisedLayoutHold.h"

#include <QApplication>
#include <QEvent>
#include <algorithm>

namespace ormidon {

MinimisedLayoutHold::MinimisedLayoutHold(QObject* parent) : QObject(parent) {
    if (parent != nullptr) parent->installEventFilter(this);
}

bool MinimisedLayoutHold::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::LayoutRequest && type != QEvent::WindowStateChange) ||
        !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow()) return false;
    // Destroyed widgets leave null pointers behind: dropped first, so the list only holds live
    // windows.
    std::erase_if(m_held, [](const QPointer<QWidget>& held) { return held.isNull(); });
    const auto held = std::find(m_held.begin(), m_held.end(), widget);
    if (type == QEvent::LayoutRequest) {
        if (!widget->isVisible() || !widget->isMinimized()) return false;
        if (held == m_held.end()) m_held.emplace_back(widget);
        // True eats the request, so no layout or resize happens while minimised.
        return true;
    }
    // Shown again: the layout that waited is done now.
    if (held != m_held.end() && !widget->isMinimized()) {
        m_held.erase(held);
        // Posted, not sent: the layout runs on a later turn of the event loop.
        QCoreApplication::postEvent(widget, new QEvent(QEvent::LayoutRequest));
    }
    return false;
}

void InstallMinimisedLayoutHold() {
    static QPointer<MinimisedLayoutHold> installed;
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || installed != nullptr) return;
    installed = new MinimisedLayoutHold(application);
}

}  // namespace ormidon
