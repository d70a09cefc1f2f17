#pragma once
// The user's own time: the X server time of the user's last act in this program, or in the
// program it works with (the player of a download, or the program that started the player).
// The window layer's acts (platform/window/UserActs.h) keep it; it is read from any thread: a
// window opened for the user carries it, a request for the keyboard is made at it, and a
// program started for the user is told of it (its startup notice).
#include <cstdint>
#include <vector>

namespace ormidon {

// The user's last time, as an X time; 0 while none is known.
uint32_t LastUserTime();

// Takes `wide` for the user's last time when it comes later. It is the acts' widened time
// (platform/ServerTimeline.h), which does not wrap, so that a program that runs for
// months still takes its user's newest act. 0 tells nothing. The acts' own.
void NoteUserTime(uint64_t wide);

// True when X time `a` comes after `b`, as the server compares them: only for two times
// taken moments apart (they wrap; the acts keep theirs widened).
bool XTimeAfter(uint32_t a, uint32_t b);

// The process of the program this one works with (its windows are no other program's); 0:
// none.
int64_t PartnerProcess();
void SetPartnerProcess(int64_t pid);

// The processes of the programs this one started for the user (players): a window of one of
// them that names this process as the one it works with is the partner's. The latest few.
void NoteStartedProgram(int64_t pid);
std::vector<int64_t> StartedPrograms();

}  // namespace ormidon
