// A program run whose shut-down meets disc work stuck in a drive: a burn that a closed
// window left to the keeper, inside a drive open that answers no stop. The program logs in,
// records, and its main window is closed with the recording open, so shut-down follows. Run
// by program_test, which reads what it left.
//
//   kept_drive_exit <program folder> <password>
//
// Prints "link <folder>" once the player link's folder is made, "recording" once the
// recording has taken pictures, and "shut-down <steady clock ns>" as shut-down begins. The
// drive never answers while the process lives, unless the program's statics are being
// destroyed: a shut-down that destroys them under the work lets the work go on into what is
// gone.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "../backup/FakeDiscBackend.h"
#include "../support/ProgramDriver.h"
#include "../support/RecordingWatch.h"
#include "app/Program.h"
#include "backup/BackupPlayerHandOff.h"
#include "backup/CCDBurner.h"
#include "backup/DiscLayer.h"
#include "platform/Paths.h"
#include "platform/RecordingMessageBoxSink.h"
#include "platform/Thread.h"

namespace {

using ormidon::test::FakeDiscBackend;

FakeDiscBackend* g_drive = nullptr;

// Destroyed after the statics of the libraries this program links (its own are made first).
struct AnswerAtTheEnd {
    ~AnswerAtTheEnd() {
        if (g_drive == nullptr) return;
        g_drive->letGo = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
} g_answerAtTheEnd;

void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 3) return 2;
    ormidon::SetProgramFolderForTesting(argv[1]);

    // The layer's loaded backend holds the drive once this function is gone.
    auto drive = std::make_shared<FakeDiscBackend>();
    drive->hangIn = "open";
    g_drive = drive.get();
    SetDiscBackendForTesting(drive);
    UnloadDiscLibrary();
    CCDBurner& writer = AppDiscWriter();
    const std::string source = std::string(argv[1]) + "/CH01_0001.dvr";
    if (writer.Init(source, WriteCDProgressCallback) != 1) return 3;
    SetDiscBackendForTesting(nullptr);
    writer.SetTarget(0, false, std::string(argv[1]) + "/", "CH01_0001.dvr");
    ormidon::Thread burn([&writer](std::stop_token stop) { writer.Burn(stop); });
    while (!drive->hanging.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Its window closed: the worker goes to the keeper, asked to stop.
    KeepDiscWorker(std::move(burn));
    drive.reset();

    // The player link's folder, as a Dynamic Download makes it.
    if (BackupPlayerLink().LinkPath().empty()) return 4;
    Print("link " + BackupPlayerLink().Folder().string());

    ormidon::RecordingMessageBoxSink boxes;
    ormidon::test::ProgramDriver driver(argv[2], ormidon::test::RecordingWatch([](CQuorrelDlg&) {
                                            Print("recording");
                                            return false;  // closed with the recording open
                                        }),
                                        60000);
    return RunProgram(boxes, [&driver] {
        if (!driver.Trouble().empty()) Print("trouble: " + driver.Trouble());
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        Print("shut-down " +
              std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    });
}
