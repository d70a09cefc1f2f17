// The whole program end to end against the simulated recorder: its own start-up opens the
// login window, which is filled in from Setting.ini; the password is typed and Enter
// pressed; the main window shows the live picture; its close button ends everything, and
// every thread of the program is joined, a burn that a closed window left included; a burn
// stuck in a drive that answers no stop ends the process at once once all is saved; a
// signal closes the program as its windows' close does, whichever window is up.
#include "app/Program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../backup/EndlessDiscBackend.h"
#include "../support/ChildProgram.h"
#include "../support/DefaultTerminationSignals.h"
#include "../support/EngineHarness.h"
#include "../support/ProgramDriver.h"
#include "../support/RecorderRequests.h"
#include "../support/RecordingWatch.h"
#include "../support/TempFolder.h"
#include "../support/TypablePort.h"
#include "app/CloseOnSignals.h"
#include "backup/CCDBurner.h"
#include "backup/DiscLayer.h"
#include "core/AppObject.h"
#include "core/SessionCookie.h"
#include "core/ThreadSlot.h"
#include "liveview/CColorAdjustDlg.h"
#include "platform/Paths.h"
#include "platform/Thread.h"
#include "platform/window/QtMessageBoxSink.h"
#include "platform/window/testing/WindowTesting.h"
#include "record/RecordFileValidator.h"
#include "settings/MySystemDialog.h"
#include "sim/SimulatedRecorder.h"

namespace {

namespace fs = std::filesystem;
using namespace ormidon;
using namespace ormidon::test;

// Threads of the process other than the pool that Qt keeps for its own picture work.
size_t ProgramThreadCount() {
    size_t count = 0;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("Thread (pooled)", 0) != 0) ++count;
    }
    return count;
}

class ProgramTest : public ormidon::testing::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        const char* built = std::getenv("ORMIDON_PROGRAM_DIR");
        ASSERT_NE(built, nullptr);
        fs::create_directory_symlink(fs::path(built) / "BMP", programFolder / "BMP");
        fs::create_symlink(fs::path(built) / "CtrlFile.ini", programFolder / "CtrlFile.ini");
        SetProgramFolderForTesting(programFolder.path());

        ASSERT_TRUE(StartOnTypablePort(device));
        device.SetDeviceInfo("LINKDEVICE", "14");
        WriteFile(programFolder / "Setting.ini",
                  "[Ormidon]\nServer Name=127.0.0.1\nServerPort=" + std::to_string(device.Port()) +
                      "\nUsername=viewer\n");
    }
    void TearDown() override {
        device.Stop();
        SetProgramFolderForTesting({});
        ClearSessionCookie();
    }

    void WriteSettingsThatRecord();
    void ExpectRecordingWholeAndSettingsSaved();

    // However the test run was started, the program and its children meet the three
    // signals at their default action, so it handles them.
    DefaultTerminationSignals defaultSignals;
    TempFolder programFolder;
    sim::SimulatedRecorder device{sim::RecorderSetup{{}, {{"viewer", "secret", 30}}}};
};

// A message box the tests raise themselves (its text comes from the test's sink).
constexpr uint32_t kMessageOfTheTest = 4034;

TEST_F(ProgramTest, FromTheLoginWindowToLiveFramesAndBackThroughTheClose) {
    const size_t threadsBefore = ProgramThreadCount();
    const uint32_t overrunsBefore = ThreadSlot::OverrunCount();
    RecordingMessageBoxes boxes;
    ProgramDriver driver(
        "secret", [](CQuorrelDlg&, int picturesSeen) { return picturesSeen < 3; }, 30000);

    EXPECT_EQ(RunProgram(boxes), 0);

    EXPECT_EQ(driver.Trouble(), "");
    EXPECT_TRUE(driver.LoggedIn());
    EXPECT_TRUE(driver.ClosedByButton());
    EXPECT_GE(driver.PicturesSeen(), 3);
    EXPECT_TRUE(boxes.Ids().empty());
    EXPECT_EQ(device.Sessions().size(), 1u);
    // Shut-down deleted the record and joined every thread within its bound.
    EXPECT_EQ(g_lpApp, nullptr);
    EXPECT_EQ(ThreadSlot::OverrunCount(), overrunsBefore);
    EXPECT_TRUE(WaitUntil([&] { return ProgramThreadCount() <= threadsBefore; }, 5000))
        << ProgramThreadCount() << " threads, " << threadsBefore << " before";
    // The close saved the settings of this login.
    const std::string saved = ReadFile(programFolder / "Setting.ini");
    EXPECT_NE(saved.find("ServerPort=" + std::to_string(device.Port())), std::string::npos);
    EXPECT_NE(saved.find("Username=viewer"), std::string::npos);
}

// Presses Esc on the login window whenever it is shown, every 10 ms while `timer` runs.
void PressEscapeOnTheLoginWindow(QTimer& timer) {
    QObject::connect(&timer, &QTimer::timeout, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<LoginDialog*>(widget) && widget->isVisible()) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(widget, &press);
            }
        }
    });
    timer.start(10);
}

TEST_F(ProgramTest, LeavingTheLoginWindowEndsTheProgram) {
    const size_t threadsBefore = ProgramThreadCount();
    RecordingMessageBoxes boxes;
    QTimer escape;
    PressEscapeOnTheLoginWindow(escape);

    EXPECT_EQ(RunProgram(boxes), 0);

    EXPECT_TRUE(device.Sessions().empty());
    EXPECT_EQ(device.Server().LogSize(), 0u);
    EXPECT_EQ(g_lpApp, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return ProgramThreadCount() <= threadsBefore; }, 5000));
}

TEST_F(ProgramTest, ExitEndsABurnAClosedWindowLeftBeforeTheWriterGoes) {
    auto backend = std::make_shared<EndlessDiscBackend>();
    SetDiscBackendForTesting(backend);
    UnloadDiscLibrary();
    // A burn that a closed download window left to the keeper, inside the program's writer.
    CCDBurner& writer = AppDiscWriter();
    ASSERT_EQ(writer.Init((programFolder / "CH01_0001.dvr").string(), WriteCDProgressCallback), 1);
    writer.SetTarget(0, false, programFolder.path().string() + "/", "CH01_0001.dvr");
    ormidon::Thread burn([&writer](std::stop_token stop) { writer.Burn(stop); });
    ASSERT_TRUE(WaitUntil([&] { return backend->burning.load(); }));
    KeepDiscWorker(std::move(burn));

    RecordingMessageBoxes boxes;
    QTimer escape;
    PressEscapeOnTheLoginWindow(escape);
    EXPECT_EQ(RunProgram(boxes), 0);

    // Shut-down aborted the burn and waited for it; then the writer went.
    EXPECT_TRUE(backend->aborted.load());
    EXPECT_FALSE(backend->burning.load());
    EXPECT_EQ(KeptDiscWork(), 0u);
    EXPECT_FALSE(DiscLibraryLoaded());
    SetDiscBackendForTesting(nullptr);
    EXPECT_TRUE(WaitUntil([] { return KeptDiscWork() == 0; }));
}

// The Setting.ini of a run that records: the fixture's, with the record folder.
void ProgramTest::WriteSettingsThatRecord() {
    fs::create_directory(programFolder / "records");
    WriteFile(programFolder / "Setting.ini",
              "[Ormidon]\nServer Name=127.0.0.1\nServerPort=" + std::to_string(device.Port()) +
                  "\nUsername=viewer\nRecord Path=" + (programFolder / "records").string() + "\n");
}

// What a run that was closed with a recording open must have left: the recording finished
// whole, and the settings saved.
void ProgramTest::ExpectRecordingWholeAndSettingsSaved() {
    std::vector<fs::path> recorded;
    for (const auto& entry : fs::directory_iterator(programFolder / "records"))
        recorded.push_back(entry.path());
    ASSERT_EQ(recorded.size(), 1u);
    const RecordFileCheck check = ValidateRecordFile(recorded[0]);
    EXPECT_TRUE(check.valid) << check.error;
    EXPECT_FALSE(check.frames.empty());
    // The save writes every key: one that this test's file did not have shows it.
    const std::string saved = ReadFile(programFolder / "Setting.ini");
    EXPECT_NE(saved.find("Trigger Wav Path LOWORD="), std::string::npos) << saved;
    EXPECT_NE(saved.find("Username=viewer"), std::string::npos) << saved;
}

TEST_F(ProgramTest, ExitUnderADriveThatDoesNotAnswerEndsTheProcessOnceAllIsSaved) {
    // kept_drive_exit logs in, records, and closes the main window with the recording open,
    // while a burn is kept inside a drive open that never answers.
    WriteSettingsThatRecord();
    TempFolder runtime;
    ChildProgram child(ORMIDON_KEPT_DRIVE_EXIT, {programFolder.path().string(), "secret"},
                       programFolder / "printed.txt", programFolder / "errors.txt",
                       {"XDG_RUNTIME_DIR=" + runtime.path().string()});
    ASSERT_TRUE(child.Started());
    const std::optional<int> status = child.WaitForEnd();
    const auto ended = std::chrono::steady_clock::now();
    ASSERT_TRUE(status.has_value()) << "the program did not end";

    const std::string report = child.Errors();
    const std::string out = child.Printed();
    ASSERT_TRUE(WIFEXITED(*status)) << report;
    EXPECT_EQ(WEXITSTATUS(*status), 0) << out << report;
    EXPECT_EQ(report.find("Sanitizer"), std::string::npos) << report;
    EXPECT_EQ(out.find("trouble"), std::string::npos) << out;
    EXPECT_NE(out.find("recording\n"), std::string::npos) << out;
    // Shut-down gave the kept work its bound; the drive never answered, so the process
    // ended without waiting for it.
    const size_t at = out.find("shut-down ");
    ASSERT_NE(at, std::string::npos) << out;
    const std::chrono::nanoseconds began(std::stoll(out.substr(at + 10)));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        ended - std::chrono::steady_clock::time_point(began));
    EXPECT_GE(took.count(), kDiscWritingExitBoundMs);
    // And then at once: the half second that stopped work gets more and the rest of the
    // shut-down (the recording finished, the trace written) take well under a second more.
    // The margin is for a busy machine; a shut-down that waited for the drive again would
    // run to the child's limit.
    EXPECT_LT(took.count(), kDiscWritingExitBoundMs + 500 + 3000);
    // The trace file says why the program ended so.
    EXPECT_NE(ReadFile(programFolder / "trace.log").find(std::string(kDiscWorkLeftTrace) + "\r\n"),
              std::string::npos);
    ExpectRecordingWholeAndSettingsSaved();
    // Nothing is left behind: the player link's folder went too.
    const size_t link = out.find("link ");
    ASSERT_NE(link, std::string::npos) << out;
    const fs::path linkFolder = out.substr(link + 5, out.find('\n', link) - link - 5);
    EXPECT_EQ(linkFolder.parent_path(), runtime.path());
    EXPECT_FALSE(fs::exists(linkFolder)) << linkFolder;
    EXPECT_TRUE(fs::is_empty(runtime.path()));
}

// SIGTERM (a logout, `kill`) closes the program as its close button does, and a second
// signal while it closes does not cut the close short.
TEST_F(ProgramTest, ASignalClosesTheProgramAsItsCloseButtonDoes) {
    WriteSettingsThatRecord();
    ChildProgram child(ORMIDON_SIGNAL_EXIT, {programFolder.path().string(), "secret"},
                       programFolder / "printed.txt", programFolder / "errors.txt");
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitForPrinted("recording\n")) << child.Printed() << child.Errors();

    ASSERT_EQ(::kill(child.Pid(), SIGTERM), 0);
    ASSERT_EQ(::kill(child.Pid(), SIGINT), 0);
    const std::optional<int> status = child.WaitForEnd();
    ASSERT_TRUE(status.has_value()) << "the program did not end";

    const std::string report = child.Errors();
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n" << report;
    EXPECT_EQ(WEXITSTATUS(*status), 0) << report;
    EXPECT_EQ(report.find("Sanitizer"), std::string::npos) << report;
    EXPECT_EQ(child.Printed().find("trouble"), std::string::npos) << child.Printed();
    // Both may be pending at once, and then the lower number comes first.
    const std::string trace = ReadFile(programFolder / "trace.log");
    EXPECT_TRUE(
        trace.find(kSignalCloseTrace + std::to_string(SIGTERM) + "\r\n") != std::string::npos ||
        trace.find(kSignalCloseTrace + std::to_string(SIGINT) + "\r\n") != std::string::npos)
        << trace;
    ExpectRecordingWholeAndSettingsSaved();
    // The recorder sees the stream close in its own time.
    EXPECT_TRUE(WaitUntil([&] { return device.Video().ActiveStreams() == 0; }));
}

// Whichever window is up when a signal comes, the close gets through it to the login
// window's Cancel: the windows a login window opens, a message box.
TEST_F(ProgramTest, ASignalAtTheLoginWindowLeavesItAsItsCancelDoes) {
    const std::string settings = ReadFile(programFolder / "Setting.ini");
    struct Situation {
        const char* what;
        int signalNumber;
        // Opens the window the signal meets, from the event loop; none: the login window.
        std::function<void(LoginDialog&)> open;
        // The window is up.
        std::function<bool()> isOpen;
    };
    const auto modalOfType = [](const char* type) {
        return [type] {
            QWidget* modal = QApplication::activeModalWidget();
            return modal != nullptr && modal->inherits(type);
        };
    };
    const std::vector<Situation> situations = {
        {"the login window", SIGINT, nullptr, modalOfType("LoginDialog")},
        {"its address book", SIGHUP,
         [](LoginDialog& login) {
             FindControl<CVtxButton>(&login, LoginDialog::kIdAddressBook)->click();
         },
         modalOfType("CAddressBookDialog")},
        {"a message box over it", SIGTERM, [](LoginDialog&) { ShowMessage(kMessageOfTheTest); },
         modalOfType("QMessageBox")},
    };
    for (const Situation& situation : situations) {
        SCOPED_TRACE(situation.what);
        QtMessageBoxSink boxes([](uint32_t) { return std::string("A message"); });
        CloseOnSignals closeOnSignals;
        ASSERT_TRUE(closeOnSignals.Installed());
        bool opened = false;
        bool raised = false;
        bool gaveUp = false;
        QElapsedTimer elapsed;
        elapsed.start();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // A close that never comes fails the case, and the windows are left as an
            // operator would leave them, the one on top first, so the program ends.
            if (elapsed.elapsed() > 60000) {
                if (!gaveUp) ADD_FAILURE() << "the windows were still up after 60 s";
                gaveUp = true;
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    dialog->reject();
                return;
            }
            if (raised) return;
            LoginDialog* login = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* window = qobject_cast<LoginDialog*>(widget);
                    window && window->isVisible())
                    login = window;
            }
            if (login == nullptr) return;
            if (situation.open && !opened) {
                opened = true;
                QTimer::singleShot(0, login, [login, &situation] { situation.open(*login); });
                return;
            }
            if (!situation.isOpen()) return;
            raised = true;
            ::raise(situation.signalNumber);
        });
        watch.start(10);

        EXPECT_EQ(RunProgram(boxes, [&] { boxes.Close(); }), 0);

        EXPECT_TRUE(raised);
        EXPECT_TRUE(closeOnSignals.Requested());
        EXPECT_TRUE(device.Sessions().empty());
        EXPECT_EQ(g_lpApp, nullptr);
        // The login window's Cancel saves nothing.
        EXPECT_EQ(ReadFile(programFolder / "Setting.ini"), settings);
    }
}

TEST_F(ProgramTest, ASignalInTheMainWindowClosesItAsItsCloseButtonDoes) {
    device.SetDeviceInfo("MULTICH", "1");  // a sixteen-channel recorder: the bar has COLOUR
    WriteSettingsThatRecord();
    const size_t threadsBefore = ProgramThreadCount();
    struct Situation {
        const char* what;
        int signalNumber;
        // Opens the window the signal meets, from the event loop; none: the main window.
        std::function<void(CQuorrelDlg&)> open;
        std::function<bool(CQuorrelDlg&)> isOpen;
    };
    const auto press = [](int id) {
        return [id](CQuorrelDlg& window) {
            if (auto* button = FindControl<CVtxButton>(&window, id)) {
                button->click();
            } else {
                ADD_FAILURE() << "no button " << id;
            }
        };
    };
    const std::vector<Situation> situations = {
        {"the main window", SIGHUP, nullptr, [](CQuorrelDlg&) { return true; }},
        {"the settings sheet", SIGTERM, press(CQuorrelDlg::kIdSystemConfig),
         [](CQuorrelDlg& window) {
             return window.SystemDialog() != nullptr && window.SystemDialog()->isVisible();
         }},
        {"the colour window", SIGINT, press(CQuorrelDlg::kIdColour),
         [](CQuorrelDlg&) {
             QWidget* modal = QApplication::activeModalWidget();
             return modal != nullptr && qobject_cast<CColorAdjustDlg*>(modal) != nullptr;
         }},
        {"a message box", SIGTERM, [](CQuorrelDlg&) { ShowMessage(kMessageOfTheTest); },
         [](CQuorrelDlg&) {
             QWidget* modal = QApplication::activeModalWidget();
             return modal != nullptr && modal->inherits("QMessageBox");
         }},
    };
    for (const Situation& situation : situations) {
        SCOPED_TRACE(situation.what);
        for (const auto& entry : fs::directory_iterator(programFolder / "records"))
            fs::remove(entry.path());
        fs::remove(programFolder / "trace.log");
        QtMessageBoxSink boxes([](uint32_t) { return std::string("A message"); });
        CloseOnSignals closeOnSignals;
        ASSERT_TRUE(closeOnSignals.Installed());
        CQuorrelDlg* mainWindow = nullptr;
        bool raised = false;
        ProgramDriver driver("secret", RecordingWatch([&](CQuorrelDlg& window) {
                                 mainWindow = &window;
                                 if (situation.open)
                                     QTimer::singleShot(0, &window, [&window, &situation] {
                                         situation.open(window);
                                     });
                                 return true;
                             }),
                             60000);
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (raised || mainWindow == nullptr || !situation.isOpen(*mainWindow)) return;
            raised = true;
            ::raise(situation.signalNumber);
        });
        watch.start(10);

        EXPECT_EQ(RunProgram(boxes, [&] { boxes.Close(); }), 0);

        EXPECT_TRUE(raised);
        EXPECT_EQ(driver.Trouble(), "");
        EXPECT_FALSE(driver.ClosedByButton());
        EXPECT_EQ(g_lpApp, nullptr);
        // The recorder sees the stream close in its own time.
        EXPECT_TRUE(WaitUntil([&] { return device.Video().ActiveStreams() == 0; }));
        EXPECT_TRUE(WaitUntil([&] { return ProgramThreadCount() <= threadsBefore; }, 5000))
            << ProgramThreadCount() << " threads, " << threadsBefore << " before";
        EXPECT_NE(ReadFile(programFolder / "trace.log")
                      .find(kSignalCloseTrace + std::to_string(situation.signalNumber)),
                  std::string::npos);
        ExpectRecordingWholeAndSettingsSaved();
    }
}

// An operator's first session: every button of the function bar and a channel button, in
// the order a newcomer would try them, each done before the next, the live picture going on
// throughout; then the close.
TEST_F(ProgramTest, EveryBarButtonWorksInOneSession) {
    device.SetDeviceInfo("MULTICH", "1");  // a sixteen-channel recorder: the channel bar shows
    TempFolder records;
    TempFolder snapshots;
    WriteFile(programFolder / "Setting.ini",
              "[Ormidon]\nServer Name=127.0.0.1\nServerPort=" + std::to_string(device.Port()) +
                  "\nUsername=viewer\nRecord Path=" + records.path().string() +
                  "\nSnapshot Path=" + snapshots.path().string() + "\n");
    const auto session = [&] { return device.SessionState(device.Sessions().back()); };
    const auto files = [](const TempFolder& folder) {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            found.push_back(entry.path());
        return found;
    };
    const auto asked = [&](std::string_view path) {
        return !RequestTargets(device.Server(), path).empty();
    };
    bool colourWindowSeen = false;

    // Each step presses one button and is done when its effect shows.
    struct Step {
        const char* what;
        int button;
        std::function<bool(CQuorrelDlg&)> done;
        // New pictures to see before the press.
        int picturesBefore = 5;
    };
    const std::vector<Step> steps = {
        {"record", CQuorrelDlg::kIdRecord,
         [](CQuorrelDlg&) { return g_lpApp->m_UserRecord.IsRecording(); }},
        // The first pictures after the start may have been decoded before it, and a busy
        // record thread takes only the newest of frames that come close together: a longer
        // run keeps the five frames the file is checked for.
        {"stop recording", CQuorrelDlg::kIdRecord,
         [](CQuorrelDlg&) { return !g_lpApp->m_UserRecord.IsRecording(); }, 12},
        {"snapshot", CQuorrelDlg::kIdSnapshot,
         [&](CQuorrelDlg&) { return files(snapshots).size() == 1; }},
        {"quality", CQuorrelDlg::kIdQuality,
         [&](CQuorrelDlg&) {
             return asked("/Setquality.cgi") &&
                    session()->quality == g_lpApp->CSettingINI.m_dwAlarmTriggerQuality;
         }},
        {"resolution", CQuorrelDlg::kIdResolution,
         [&](CQuorrelDlg&) {
             return asked("/Setresolution.cgi") &&
                    session()->resolution == g_lpApp->CSettingINI.m_dwImageResolution;
         }},
        {"channel 3", CChannelBar::kIdChannelDvr + 2,
         [](CQuorrelDlg& window) { return window.ChannelBar().CurrentChannel() == 2; }},
        {"colour", CQuorrelDlg::kIdColour,
         [&](CQuorrelDlg&) {
             for (QWidget* widget : QApplication::topLevelWidgets()) {
                 if (auto* colour = qobject_cast<CColorAdjustDlg*>(widget);
                     colour && colour->isVisible()) {
                     colourWindowSeen = true;
                     colour->reject();
                     return false;
                 }
             }
             return colourWindowSeen;
         }},
        {"system config", CQuorrelDlg::kIdSystemConfig,
         [](CQuorrelDlg& window) {
             return window.SystemDialog() != nullptr && window.SystemDialog()->IsWindowOpen() &&
                    window.SystemDialog()->isVisible();
         }},
        {"system config again", CQuorrelDlg::kIdSystemConfig,
         [](CQuorrelDlg& window) {
             return window.SystemDialog() == nullptr && g_lpApp->f_SystemDialogOpen == 0;
         }},
        {"disconnect", CQuorrelDlg::kIdConnect,
         [&](CQuorrelDlg&) {
             return g_lpApp->f_Connected == 0 && device.Video().ActiveStreams() == 0;
         }},
        {"connect", CQuorrelDlg::kIdConnect,
         [&](CQuorrelDlg&) { return device.Video().ActiveStreams() == 1; }},
    };
    size_t step = 0;
    bool pressed = false;
    int picturesAtPress = 0;
    RecordingMessageBoxes boxes;
    ProgramDriver driver(
        "secret",
        [&](CQuorrelDlg& window, int picturesSeen) {
            if (step == steps.size()) return picturesSeen < picturesAtPress + 5;
            if (!pressed) {
                // Every step but CONNECT starts on a running picture.
                if (g_lpApp->f_Connected != 0 &&
                    picturesSeen < picturesAtPress + steps[step].picturesBefore) {
                    return true;
                }
                pressed = true;
                picturesAtPress = picturesSeen;
                // Pressed from the event loop, as a click comes: the colour window's own
                // loop then runs inside it, not inside this watcher.
                QTimer::singleShot(0, &window, [&window, id = steps[step].button] {
                    if (auto* button = FindControl<CVtxButton>(&window, id)) {
                        button->click();
                    } else {
                        ADD_FAILURE() << "no button " << id;
                    }
                });
                return true;
            }
            if (steps[step].done(window)) {
                ++step;
                pressed = false;
                picturesAtPress = picturesSeen;
            }
            return true;
        },
        60000);

    EXPECT_EQ(RunProgram(boxes), 0);

    EXPECT_EQ(driver.Trouble(), "")
        << "at step " << (step < steps.size() ? steps[step].what : "close");
    EXPECT_EQ(step, steps.size());
    EXPECT_TRUE(driver.ClosedByButton());
    EXPECT_TRUE(boxes.Ids().empty());
    const std::vector<fs::path> recorded = files(records);
    ASSERT_EQ(recorded.size(), 1u);
    const RecordFileCheck check = ValidateRecordFile(recorded[0]);
    EXPECT_TRUE(check.valid) << check.error;
    EXPECT_GE(check.frames.size(), 5u);
    const std::vector<fs::path> pictures = files(snapshots);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].extension(), ".jpg");
    EXPECT_EQ(ReadFile(pictures[0]).substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(g_lpApp, nullptr);
}

}  // namespace
