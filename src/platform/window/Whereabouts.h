#pragma once
// Where the keyboard is, as the display shows it now: which top-level window has it, and whose
// it is. Whether the user is away is the user's acts' to say (platform/window/UserActs.h), not
// the keyboard's: this tells which window of this program, or of the program it works with
// (its partner, PartnerProcess), the user is in, for the order of their windows. A desktop or a
// dock is nobody's program.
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
