// ormidon: the client program. Start-up runs the login window and then the main window;
// their modal runs are the program's main loop.
#include <QApplication>
#include <cstdlib>
#include <string>

#include "app/CloseOnSignals.h"
#include "app/Program.h"
#include "core/StringTable.h"
#include "net/DeviceSearchExchange.h"
#include "platform/StartupNotice.h"
#include "platform/window/KeyPressGuard.h"
#include "platform/window/OpeningRule.h"
#include "platform/window/QtMessageBoxSink.h"
#include "platform/window/ScrollBarStyle.h"

int main(int argc, char** argv) {
    // The time of the user's act that started the program, where a launcher's startup id
    // carries it; read before Qt takes the id for itself.
    const char* startup = std::getenv("DESKTOP_STARTUP_ID");
    const uint32_t started = startup != nullptr ? ormidon::TimeOfStartupId(startup) : 0;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ormidon"));
    QApplication::setStyle(new ormidon::ScrollBarStyle);
    // A key press acts once, in the window that got it: not again when that window closed.
    ormidon::InstallKeyPressGuard();
    // Every window opens, and comes back, by the user's acts: the start is the first.
    ormidon::InstallOpeningRule(started);
    // The user started this program: its first window (the login window) shows, whatever the
    // user did meanwhile.
    if (ormidon::OpeningRule* rule = ormidon::OpeningRule::Instance())
        rule->SetFirstWindowShows(true);
    // The demo points the device search at the simulated recorder's loopback responder.
    ApplyDeviceSearchEnvironment();
    ormidon::QtMessageBoxSink messageBoxes(
        [](uint32_t id) { return std::string(LoadResourceString(id)); });
    // A logout, Ctrl+C or `kill` closes the program as its windows' close does.
    CloseOnSignals closeOnSignals;
    // No worker may wait for an answer while shut-down joins it.
    return RunProgram(messageBoxes, [&] { messageBoxes.Close(); });
}
