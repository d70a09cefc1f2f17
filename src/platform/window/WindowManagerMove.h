#pragma once
// The window manager's move of a window with the pointer (_NET_WM_MOVERESIZE), asked from
// the point where the button went down, so that the point pressed stays under the pointer
// however far the pointer went before the move was asked for.
#include <QPoint>

class QWindow;

namespace ormidon {

// Asks the window manager to move `window` with the pointer while the left button is held,
// from `pressedAt` (global coordinates of this program's windows) on. False when nobody can:
// not an X11 display (then the platform's own move is tried), no window manager, or one
// that does not move windows on request.
bool StartWindowManagerMove(QWindow* window, QPoint pressedAt);

// The button went up before the window manager took the pointer: the move asked for must
// not go on without it.
void CancelWindowManagerMove(QWindow* window);

}  // namespace ormidon
