// A program run that ends on a signal: the program logs in and records, with the signals
// turned into its orderly close as main() turns them; the windows stay open until a signal
// closes them. Run by program_test, which sends the signal and reads what the run left.
//
//   signal_exit <program folder> <password>
//
// Prints "recording" once the recording has taken pictures, and "trouble: ..." when the
// login or the picture failed.
#include <QApplication>
#include <cstdio>
#include <string>

#include "../support/ProgramDriver.h"
#include "../support/RecordingWatch.h"
#include "app/CloseOnSignals.h"
#include "app/Program.h"
#include "platform/Paths.h"
#include "platform/RecordingMessageBoxSink.h"

namespace {

void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 3) return 2;
    ormidon::SetProgramFolderForTesting(argv[1]);
    CloseOnSignals closeOnSignals;
    if (!closeOnSignals.Installed()) return 3;

    ormidon::RecordingMessageBoxSink boxes;
    // The driver's own limit closes the windows only when no signal ever came.
    ormidon::test::ProgramDriver driver(argv[2], ormidon::test::RecordingWatch([](CQuorrelDlg&) {
                                            Print("recording");
                                            return true;
                                        }),
                                        2 * 60000);
    const int exitCode = RunProgram(boxes);
    if (!driver.Trouble().empty()) Print("trouble: " + driver.Trouble());
    if (driver.ClosedByButton()) Print("trouble: closed by the driver");
    return exitCode;
}
