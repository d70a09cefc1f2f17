#include "platform/window/DialogOwner.h"

#include <QWidget>

namespace ormidon {

void SetDialogOwner(QWidget* dialog, QWidget* opener) {
    if (dialog == nullptr || !dialog->isWindow()) return;
    QWidget* owner = opener != nullptr ? opener->window() : nullptr;
    if (owner == dialog || (owner != nullptr && !owner->isVisible())) owner = nullptr;
    Qt::WindowFlags flags = dialog->windowFlags();
    // Only a window of the dialog kind names an owner: without one it is an ordinary window.
    if (owner == nullptr && dialog->windowType() == Qt::Dialog)
        flags = (flags & ~Qt::WindowType_Mask) | Qt::Window;
    if (owner == dialog->parentWidget() && flags == dialog->windowFlags()) return;
    dialog->setParent(owner, flags);
}

}  // namespace ormidon
