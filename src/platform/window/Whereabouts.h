#pragma once
// Where the user is, as the display shows it now: which top-level window has the keyboard,
// and whose it is. One reading for every decision of this program and of the program it works
// with (its partner, PartnerProcess): a window of either is not another program's, nor is a
// desktop or a dock (nobody's program: a click on the desktop leaves the user where they were).
// Read anew right before each window opens and each request made of the window manager:
// a view taken earlier may be a moment too old, and the user's switch must win.
#include <cstdint>
#include <optional>

class QWindow;

namespace ormidon {

struct Whereabouts {
    // The top-level window with the keyboard; 0: none (or off X11, where nothing tells).
    uint64_t window = 0;
    // That window when it is another program's; 0 otherwise.
    uint64_t other = 0;
    // It is one of this program's windows, or the partner's.
    bool ours = false;
    bool partner = false;
    // The window manager is between two holders: the display's focus is already elsewhere
    // than the window it names active.
    bool switching = false;

    // The user is in another program, or on the way there: nothing is asked for this
    // program's windows then.
    bool Away() const { return other != 0 || switching; }
    // The user is in a window of this program or of its partner.
    bool Here() const { return (ours || partner) && !switching; }
};

struct KeyboardHolder;

// Reads it now. `partner`: the partner's process (PartnerProcess() by default; 0: none).
Whereabouts ReadWhereabouts();
Whereabouts ReadWhereabouts(int64_t partner);
// The same from `holder`, a reading of the keyboard's holder (none: off X11).
Whereabouts WhereaboutsOf(const std::optional<KeyboardHolder>& holder, int64_t partner);

// This program's own top-level window whose X11 id is `window`; null when none is.
QWindow* OwnTopLevelWindow(uint64_t window);
// True when `window` is one of this program's own top-level windows.
bool IsOwnTopLevel(uint64_t window);

}  // namespace ormidon
