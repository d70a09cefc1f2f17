#pragma once
// The user's own time: the X server time of the user's last act in this program, or in the
// program it works with (the player of a download, or the program that started the player).
// The window layer's acts (platform/window/UserActs.h) keep it; it is read from any thread: a
// window opened for the user carries it, a request for the keyboard is made at it, and a
// program started for the user is told of it (its startup notice).
#include <cstdint>

namespace ormidon {

// The user's last time; 0 while none is known.
uint32_t LastUserTime();

// Takes `time` for the user's last time when it comes later (X times wrap around: compared
// as the X server compares them). 0 tells nothing. The acts' own.
void NoteUserTime(uint32_t time);

// True when X time `a` comes after `b`.
bool XTimeAfter(uint32_t a, uint32_t b);

// The process of the program this one works with (its windows are no other program's); 0:
// none.
int64_t PartnerProcess();
void SetPartnerProcess(int64_t pid);

}  // namespace ormidon
