// Tamburo: the playback program. Arguments: a record file's path, optionally followed by
// "CONVERT=0" (how the kernel starts it) or the hand-off's "DYNAMICLOAD=1"; with no path the
// window opens empty. "--open-folder FOLDER" is where Open... looks first.
#include <QApplication>
#include <QMessageBox>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "HandOffWindow.h"
#include "PlayerArguments.h"
#include "PlayerWindow.h"
#include "WindowPlacement.h"
#include "platform/PlayerLink.h"
#include "platform/StartupNotice.h"
#include "platform/UserTime.h"
#include "platform/window/DialogOwner.h"
#include "platform/window/OpeningRule.h"
#include "platform/window/WindowManager.h"

#ifdef ORMIDON_PLAYER_HOLD_SUFFIX
#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The display tests' build only: a file named as the download with this suffix asks the
// player to stop between its HELLO and its show, so that a test lets it go (SIGCONT) at the
// point of the download it chooses; with ORMIDON_PLAYER_EARLY_HOLD_SUFFIX, before its HELLO,
// so that the HELLO comes too late.
bool HoldAsked(const std::string& file, const char* suffix) {
    std::error_code error;
    return !file.empty() && std::filesystem::exists(file + suffix, error);
}

}  // namespace
#endif

namespace {

// The process of the program that started this one, as it names itself; 0: none.
int64_t StartingProgram() {
    const char* program = std::getenv(ormidon::kPlayerProgramVariable);
    if (program == nullptr) return 0;
    int64_t pid = 0;
    const char* end = program + std::strlen(program);
    const auto [rest, error] = std::from_chars(program, end, pid);
    return error == std::errc() && rest == end && pid > 0 ? pid : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The user's time in the program that started this one, which the startup id carries:
    // this one's windows open weighed by it, until the user acts here. Read before Qt takes
    // the id for itself.
    uint32_t started = 0;
    if (const char* startup = std::getenv("DESKTOP_STARTUP_ID"))
        started = ormidon::TimeOfStartupId(startup);
    // Its windows are no other program's for this one.
    const int64_t program = StartingProgram();
    ormidon::SetPartnerProcess(program);
    QApplication application(argc, argv);
    ormidon::InstallOpeningRule(started);
    // A window of this player's that waited for the user comes up with the keyboard when the
    // user is back in the program that started it.
    if (ormidon::OpeningRule* rule = ormidon::OpeningRule::Instance())
        rule->SetKeyboardBackThroughPartner(true);
    PlayerWindow window;
    const PlayerArguments arguments = ParsePlayerArguments(argc, argv);
    // A Dynamic Download: the growing download is followed over the link.
    const char* link = std::getenv(ormidon::kPlayerLinkVariable);
    if (arguments.dynamicLoad && link != nullptr) {
        HandOffWindow handOff(arguments.file.value_or(""));
        // The downloading program keeps its windows and this one in one order whichever
        // shows first; without a window manager nothing else gives this one the keyboard.
        if (ormidon::WindowManagerRuns()) handOff.LeaveOrderToWindowManager();
        // The downloading program, whose windows the keyboard may be taken from.
        handOff.SetDownloadingProgram(program);
#ifdef ORMIDON_PLAYER_HOLD_SUFFIX
        if (HoldAsked(arguments.file.value_or(""), ORMIDON_PLAYER_EARLY_HOLD_SUFFIX))
            std::raise(SIGSTOP);
#endif
        // HELLO goes as soon as the window is made, not once it is on the screen. Without
        // the link, or refused by the program, the window is on its own.
        handOff.Connect(link);
#ifdef ORMIDON_PLAYER_HOLD_SUFFIX
        if (HoldAsked(arguments.file.value_or(""), ORMIDON_PLAYER_HOLD_SUFFIX)) std::raise(SIGSTOP);
#endif
        handOff.Open();
        return application.exec();
    }
    if (!arguments.openFolder.empty()) window.SetOpenFolder(arguments.openFolder);
    if (arguments.file && !window.Load(*arguments.file)) {
        QMessageBox box(QMessageBox::Critical, "Tamburo", window.ErrorText());
        // A window of its own: Qt would keep a box without an owner above its client leader,
        // which no window manager shows.
        ormidon::SetDialogOwner(&box, nullptr);
        new ActivateWhenShown(&box);
        box.exec();
        return 1;
    }
    window.show();
    if (window.FrameCount() > 0) window.Play();
    return application.exec();
}
