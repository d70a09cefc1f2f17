#pragma once
// The time that Qt's X11 connection takes for "now": the time of the last event it read from
// the display. Qt stamps a window it maps with it (_NET_WM_USER_TIME) and sends it with its
// own requests for the keyboard, among them the one it makes for a modal window once the
// window is mapped. Events that are nobody's doing (a root property that changed) move it on
// past a switch the user made to another program meanwhile, and a window manager would take
// those for the user's. Around a map, this program sets it to the user's own time instead.
#include <cstdint>

namespace ormidon {

// Qt's time now; 0 off X11.
uint32_t QtEventTime();

// Sets Qt's time to `time` exactly, earlier or later than it is. False off X11, or when Qt did
// not take it.
bool SetQtEventTime(uint32_t time);

}  // namespace ormidon
