#pragma once
// The user's own time: the X server time of the user's last doing in this program, or in the
// program it works with (the player of a download, or the program that started the player):
// a key or button press in one of their windows, or the window manager making one of them
// the window with the keyboard. A window manager weighs every request for the keyboard, and
// every window that opens, against the user's doings elsewhere by this time: one taken later
// (the display's time now, or the time of the last event read) would win a race that the
// user's switch to another program must win. Kept by the window layer, read from any thread.
#include <cstdint>

namespace ormidon {

// The user's last time; 0 while none is known.
uint32_t LastUserTime();

// Takes `time` for the user's last time when it comes later (X times wrap around: compared
// as the X server compares them). 0 tells nothing.
void NoteUserTime(uint32_t time);

// True when X time `a` comes after `b`.
bool XTimeAfter(uint32_t a, uint32_t b);

// The process of the program this one works with (its windows are no other program's); 0:
// none.
int64_t PartnerProcess();
void SetPartnerProcess(int64_t pid);

}  // namespace ormidon
