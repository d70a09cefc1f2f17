#pragma once
// The display's half of the startup notification (platform/StartupNotice.h): the window
// manager is told of a start ("new:") and of its end ("remove:") in the root window messages
// of the freedesktop startup notification. A window manager that waits for the start then
// weighs the new program's first window by the time its id carries. Sent over Qt's connection,
// from whichever thread starts the program.
namespace ormidon {

// Makes the startup notices go to the display (once the application is there).
void InstallStartupNotification();

}  // namespace ormidon
