#pragma once
// The freedesktop startup notification of a program that this one starts: the started program
// is given an id (DESKTOP_STARTUP_ID) that carries the user's last time ("_TIME<time>"), and
// the window manager is told that it is on its way. A window manager then weighs the new
// program's windows against what the user did since, as it weighs a window of this program's:
// a user who went to another program meanwhile keeps it.
#include <string>

namespace ormidon {

// Tells the window manager of a start and of its end. Set by the window layer; none by
// default (the engine's tests, a program without a display).
struct StartupAnnouncer {
    void (*announce)(const std::string& id, const std::string& name) = nullptr;
    void (*end)(const std::string& id) = nullptr;
};
void SetStartupAnnouncer(StartupAnnouncer announcer);

// A new id for a start of `name`, announced; empty while the user's time is not known (the
// started program's windows are then weighed as any new program's).
std::string BeginStartup(const std::string& name);
// The started program will not show (it could not start): the announcement ends. Its own
// first window ends it otherwise.
void EndStartup(const std::string& id);

// The user's time that a startup id carries ("..._TIME<decimal>" at its end); 0 when none.
uint32_t TimeOfStartupId(const std::string& id);

}  // namespace ormidon
