/*
 * Sorts the window that holds the keyboard by whose it is. ReadWhereabouts reads the holder now
 * and passes it to WhereaboutsOf. WhereaboutsOf marks it as this program's or the partner's by
 * process id, and otherwise checks Qt's own top-level windows. A desktop or dock is marked as
 * nobody's.
 */
#include "platform/window/Whereabouts.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "platform/UserTime.h"
#include "platform/window/WindowManager.h"

namespace ormidon {

QWindow* OwnTopLevelWindow(uint64_t window) {
    if (window == 0) return nullptr;
    const QWindowList ours = QGuiApplication::topLevelWindows();
    const auto found = std::find_if(ours.begin(), ours.end(), [&](const QWindow* mine) {
        // Windows without a platform handle are skipped before winId(), which in Qt would create
        // one.
        return mine->handle() != nullptr && mine->winId() == window;
    });
    return found != ours.end() ? *found : nullptr;
}

bool IsOwnTopLevel(uint64_t window) { return OwnTopLevelWindow(window) != nullptr; }

Whereabouts ReadWhereabouts() { return ReadWhereabouts(PartnerProcess()); }

Whereabouts ReadWhereabouts(int64_t partner) { return WhereaboutsOf(KeyboardHolderNow(), partner); }

Whereabouts WhereaboutsOf(const std::optional<KeyboardHolder>& holder, int64_t partner) {
    Whereabouts where;
    if (!holder) return where;
    where.window = holder->window;
    // No holder, or a holder naming window 0, leaves every flag false.
    if (holder->window == 0) return where;
    // The process id decides first. A window naming no process (pid 0) falls through to matching
    // Qt's own top-level windows by id.
    if (holder->pid > 0 && holder->pid == static_cast<int64_t>(::getpid())) {
        where.ours = true;
    } else if (partner > 0 && holder->pid == partner) {
        where.partner = true;
    } else if (IsOwnTopLevel(holder->window)) {
        // A window of this program's that names no process.
        where.ours = true;
    } else if (!IsDesktopOrDock(holder->window)) {
        where.other = holder->window;
    }
    return where;
}

}  // namespace ormidon
