#include "core/PlaybackProgram.h"

#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "platform/Paths.h"
#include "platform/PlayerLink.h"
#include "platform/Process.h"
#include "platform/StartupNotice.h"
#include "platform/UserTime.h"

bool StartPlaybackProgram(const std::vector<std::string>& arguments) {
    return StartPlaybackProgram(arguments, {}, nullptr);
}

bool StartPlaybackProgram(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment, pid_t* pid) {
    std::vector<std::string> entries = environment;
    // The player knows this program's windows from another program's, and the window manager
    // weighs its first window by the user's time in this program (its startup id).
    const std::string program = std::string(ormidon::kPlayerProgramVariable) + "=";
    if (std::none_of(entries.begin(), entries.end(), [&](const std::string& entry) {
            return std::string_view(entry).starts_with(program);
        }))
        entries.push_back(program + std::to_string(::getpid()));
    const std::string startup = ormidon::BeginStartup(kPlaybackProgramName);
    if (!startup.empty()) entries.push_back("DESKTOP_STARTUP_ID=" + startup);
    pid_t startedPid = 0;
    const bool started = ormidon::StartDetachedProgram(
        ormidon::ProgramFolder() / kPlaybackProgramName, arguments, entries, &startedPid);
    if (!started) {
        ormidon::EndStartup(startup);
        return false;
    }
    // Its windows name this process as the one it works with: they are the partner's.
    ormidon::NoteStartedProgram(startedPid);
    if (pid != nullptr) *pid = startedPid;
    return true;
}
