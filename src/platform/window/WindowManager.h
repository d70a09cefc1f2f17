#pragma once
// What this program asks of the display's window manager, on X11 (the EWMH and ICCCM
// properties); on other platforms there is none and nothing is asked.
//
// A window of ours can be kept above one window of another program, and above nothing else:
// WM_TRANSIENT_FOR names that window, and ours is not modal for it, so that a click on it
// still gives it the keyboard and brings it to the front with ours just above. Qt marks a
// modal window as modal for the window manager; its modality towards this program's own
// windows stays Qt's.
#include <QMargins>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <optional>
#include <vector>

class QWidget;
class QWindow;

namespace ormidon {

// True when a window manager runs on the display: the root window names a check window
// that names itself (_NET_SUPPORTING_WM_CHECK).
bool WindowManagerRuns();

// True when `id` is a top-level window that the window manager manages (_NET_CLIENT_LIST)
// and that process `pid` of this computer says is its own (_NET_WM_PID): a window that names
// another computer (WM_CLIENT_MACHINE) is another process's, whatever number it gives.
bool IsManagedWindowOf(uint64_t id, int64_t pid);

// Where the window manager shows window `id`: its frame (title bar and borders included) in
// the coordinates of this program's windows, mapped from the display's pixels through the
// screen that shows the frame's middle, and the frame's borders around the window.
struct WindowFrame {
    QRect frame;
    QMargins borders;
};
std::optional<WindowFrame> FrameOfWindow(uint64_t id);

// Asks the window manager to put window `id` (this program's or its partner's, process
// `partner`) just above window `sibling`, without giving it the keyboard (_NET_RESTACK_WINDOW,
// naming the sibling). Nothing is asked while the user is away (platform/window/UserActs.h,
// read right before). A window manager that takes no sibling puts it at the top instead: so
// nothing is asked while a window of another program that is shown in the same layer stands
// above `sibling` (false then). That window stays over this program's: they are stacked only
// against each other. Without a window manager the window is restacked so directly. False
// also when there is no X11 display or an id names no window.
bool StackJustAbove(uint64_t id, uint64_t sibling, int64_t partner);

// True when a shown window of another program than this one and process `partner` stands
// above `lower` and beneath `upper` in the window manager's stacking, in the layer of ordinary
// windows (not kept above them, not a desktop nor a dock); false when either is not listed, or
// `upper` stands beneath `lower`.
bool AnotherProgramBetween(uint64_t lower, uint64_t upper, int64_t partner);

// Where the keyboard is: the top-level window that has it (with a window manager the active
// window, without one the top-level of the input focus), 0 when none has it, and the process
// of this computer that window says is its own (_NET_WM_PID), 0 when it says none or names
// another computer (WM_CLIENT_MACHINE). Nothing off X11.
struct KeyboardHolder {
    uint64_t window = 0;
    int64_t pid = 0;
};
std::optional<KeyboardHolder> KeyboardHolderNow();

// True when the display's input focus is in one of this program's top-level windows (or a
// window inside one); false when it is in another program's, with nobody, or off X11.
bool FocusInOwnWindow();

// True when the window manager takes window `id` for a desktop or a dock (the first standard
// type in its _NET_WM_WINDOW_TYPE): it keeps such a window in a layer of its own, under or over
// the others whatever is asked of their stacking.
bool IsDesktopOrDock(uint64_t id);

// Keeps the shown top-level `window` above another program's window `owner` only, until
// Release or until it is tied anew (after each show: a show sets what Qt wants). Not tied while
// the user is away: a window manager raises a window whose ties change.
class WindowTie {
  public:
    // False when `window` is not shown on an X11 display or `owner` is 0.
    bool Tie(QWidget* window, uint64_t owner);
    // `window` belongs to this program's windows again, as Qt had it, without being modal
    // for the window manager.
    void Release();
    bool Tied() const { return m_window != 0; }

  private:
    uint32_t m_window = 0;
    // Qt's tie as it is at the release, when it has one: it may have changed since.
    QPointer<QWidget> m_widget;
    // What WM_TRANSIENT_FOR named before the tie (Qt's choice), or 0.
    uint32_t m_previous = 0;
};

// A screen as this program's windows see it and as the display has it: its top-left corner in
// global coordinates of this program's windows and in the display's pixels, and how many of
// the display's pixels one of this program's pixels is.
struct ScreenScale {
    QPoint topLeft;
    QPoint displayTopLeft;
    qreal ratio = 1;
};

// Where `global` (global coordinates of this program's windows), on `screen`, is in the
// display's pixels (X11's root coordinates).
QPointF ToDisplayPixels(QPointF global, const ScreenScale& screen);

// Where `display` (the display's pixels), on `screen`, is in global coordinates of this
// program's windows: the way back of ToDisplayPixels.
QPointF FromDisplayPixels(QPointF display, const ScreenScale& screen);

// The scale of the screen that shows `global`, or of the screen of `window` when none does.
ScreenScale ScreenScaleAt(QPoint global, const QWindow* window);

// The scale of the screen that shows `display` (the display's pixels), or of the primary
// screen when none does.
ScreenScale ScreenScaleAtDisplayPixel(QPoint display);

// The window manager's move of `window` with the pointer (_NET_WM_MOVERESIZE), asked from
// `pressedAt` (global coordinates of this program's windows), where the button went down, so
// that the point pressed stays under the pointer however far it went before the move was
// asked for. False when nobody can: no window manager, or one that does not move windows on
// request; off X11 the platform's own move is tried.
bool StartWindowManagerMove(QWindow* window, QPoint pressedAt);

// The button went up before the window manager took the pointer: the move asked for must not
// go on without it.
void CancelWindowManagerMove(QWindow* window);

// ---- A modal loop of this program's own

// Asks the window manager to take the shown top-level `window` as not modal. Qt marks a
// window that runs a modal loop (exec()) as modal at each show, and a window manager takes a
// modal window that is transient for no window of its own as modal for the whole program:
// kept above every other window of the program, the one that has the keyboard included.
// The window stays modal within this program, as Qt has it. False when `window` is not
// shown on an X11 display.
bool DropWindowManagerModality(QWidget* window);

// Marks the hidden top-level `window` to be shown minimised as it is mapped (WM_HINTS'
// initial state Iconic: a window manager ignores a request to minimise a window that is not
// mapped yet), or, with `minimised` false, shown normally. Qt is not told: it would map a
// window that it takes for minimised as soon as it moves or sizes it. False when there is no
// X11 display.
bool MapMinimised(QWindow* window, bool minimised);

// Shows this program's minimised top-level `window` again (its normal state asked for, and
// mapped as ICCCM has it), without asking for the keyboard. False while the user is away, and
// when there is no X11 display.
bool MapAgain(QWindow* window);

// Writes the shown top-level `window`'s WM_TRANSIENT_FOR as Qt has it now (its transient
// parent), which Qt writes only as it shows a window. False when `window` is not shown on an
// X11 display or has no transient parent.
bool WriteTransientParent(QWindow* window);
// Removes the shown top-level `window`'s WM_TRANSIENT_FOR. False when `window` is not shown on
// an X11 display.
bool DropTransientParent(QWindow* window);

// ---- The windows of another process in this program's order of windows

// True when `id` is a managed window of process `pid` (IsManagedWindowOf) that the window
// manager shows: placed, framed and stacked, so that where it is holds.
bool IsShownWindowOf(uint64_t id, int64_t pid);

// The windows that the window manager manages, bottom to top (_NET_CLIENT_LIST_STACKING);
// empty without one.
std::vector<uint64_t> StackingOrder();

// True when the windows `order` names stand bottom to top in the window manager's stacking
// (with any others between them), each listed.
bool StackedInOrder(const std::vector<uint64_t>& order);

// The managed window just beneath `id` in the stacking; 0 when none is or `id` is not listed.
uint64_t WindowBeneath(uint64_t id);

// Asks the window manager to give window `id` (this program's or its partner's) the keyboard
// and so bring it to the front, as an application asks (_NET_ACTIVE_WINDOW, source 1), at the
// time of the user's last act here: decided on the user's acts read right before
// (platform/window/UserActs.h), never while the user is away. A window manager that weighs
// requests by their time refuses one that an act elsewhere came after. False when nothing was
// asked: the user away, no act known yet, no X11 display, or `id` names no window.
bool GiveKeyboardTo(uint64_t id);

// Gives this program's shown `window` the keyboard: under a window manager as GiveKeyboardTo
// asks it; without one, or off X11, to the front and active, as Qt makes it (nothing else gives
// a window the keyboard then). False when nothing was asked.
bool GiveKeyboard(QWidget* window);

// True when the window manager shows window `id` nowhere: it is iconified (WM_STATE Iconic, or
// _NET_WM_STATE_HIDDEN), or it is unmapped and no longer among the window manager's windows
// (_NET_CLIENT_LIST). False when there is no X11 display or `id` names no window.
bool IsMinimisedOrWithdrawn(uint64_t id);

// Asks the window manager to take the mark of a window that asks for the user's attention
// off window `id` (this program's or another's): _NET_WM_STATE_DEMANDS_ATTENTION removed, as a
// pager asks it; of this program's, what MarkForAttention set goes too. False when there is no
// X11 display, `id` names no window or the display has no such atom.
bool ClearDemandsAttention(uint64_t id);
// True when the window manager marks window `id` as asking for the user's attention, or, of
// this program's, its urgency hint is set.
bool AsksForAttention(uint64_t id);
// Asks the window manager to mark this program's window `id` as asking for the user's
// attention (_NET_WM_STATE_DEMANDS_ATTENTION added, as its application asks it), also while it
// is minimised, when Qt's own request would only write the window's state, which a window
// manager reads at the map only. False as ClearDemandsAttention.
bool AskForAttention(uint64_t id);
// Marks this program's shown `window` as asking for the user's attention: as AskForAttention
// asks it on X11, the same way the mark is taken off (Qt keeps its own account of its mark, and
// asks nothing once it takes the mark for still on), with the urgency hint of WM_HINTS as well
// (a window manager may mark only a window that something covers); a dialog tied to another
// window, which a window manager may leave out of its task bar, is an ordinary window until
// the mark goes (ClearDemandsAttention). Off X11 as Qt asks it. False when `window` is not
// shown.
bool MarkForAttention(QWidget* window);

}  // namespace ormidon
