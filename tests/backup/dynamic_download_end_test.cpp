// A Dynamic Download that ends before the player acknowledged it: the player still gets the
// file's bytes and the end as it was (complete, cancelled, failed) the moment it acknowledges,
// and shows the whole file. The player is Tamburo's own window in this process over the real
// link, its acknowledgement held back until the download ended (its link is not read until
// then), and the real Tamburo process, stopped until the download ended.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QPushButton>
#include <QSocketNotifier>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "../support/ClockStepping.h"
#include "../support/EngineHarness.h"
#include "../support/TempFolder.h"
#include "BackupJobOnDevice.h"
#include "HandOffWindow.h"
#include "PlayerWindow.h"
#include "backup/BackupPlayerHandOff.h"
#include "backup/CDownloadProgressDlg.h"
#include "core/PlaybackProgram.h"
#include "core/SessionCookie.h"
#include "platform/Paths.h"
#include "platform/RecordingMessageBoxSink.h"
#include "platform/window/ControlId.h"
#include "platform/window/testing/WindowTesting.h"
#include "sim/SimulatedRecorder.h"

namespace ormidon::test {
namespace {

// Real time for what another thread or process does; only a failing test waits it out.
constexpr int kBoundMs = 20'000;

enum class End { Complete, Cancelled, Failed };

const char* NameOf(End end) {
    switch (end) {
        case End::Complete:
            return "complete";
        case End::Cancelled:
            return "cancelled";
        case End::Failed:
            return "failed";
    }
    return "";
}

bool RunEvents(const std::function<bool()>& done) {
    return ormidon::testing::ProcessEventsUntil(done, kBoundMs);
}

class DynamicDownloadEndTest : public ormidon::testing::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        ormidon::SetMessageBoxSink(&boxes);
        ASSERT_TRUE(LogInToDevice(device, scope));
        job = BackupJobOn(device, folder.path());
    }
    void TearDown() override {
        release = true;
        ForgetBackupPlayer();
        BackupPlayerLink().ExpectPlayer(0);
        BackupPlayerLink().f_BackupPlayerStarted = 0;
        device.Backup().SetScript({});
        ClearSessionCookie();
        ormidon::SetProgramFolderForTesting({});
        ormidon::SetMessageBoxSink(nullptr);
    }

    uint64_t FileSize() const {
        std::error_code error;
        const auto size = std::filesystem::file_size(job.file, error);
        return error ? 0 : size;
    }

    // The recorder's reply for `end`: whole; stalled after 100,000 bytes (99,608 bytes of
    // recording, then the operator cancels); cut after 10,000 bytes.
    void ScriptFor(End end) {
        release = false;
        switch (end) {
            case End::Complete:
                device.Backup().SetScript({});
                break;
            case End::Cancelled:
                device.Backup().SetScript({.cutAfter = 100'000, .stall = true});
                break;
            case End::Failed:
                device.Backup().SetScript({.cutAfter = 10'000});
                break;
        }
    }

    // Runs `window`'s download to the end `end` with `run` turning the window thread's
    // events; a cancel is the operator's Cancel once the file holds what came before the
    // stall. A failure's window is left with Exit, which waits for the worker: its STOP went
    // before, without the player's acknowledgement.
    void RunToTheEnd(CDownloadProgressDlg& window, End end,
                     const std::function<bool(const std::function<bool()>&)>& run) {
        switch (end) {
            case End::Complete:
                ASSERT_TRUE(run([&] { return window.LastStatus() >= 0; }));
                ASSERT_EQ(window.LastStatus(), kBackupFinished);
                break;
            case End::Cancelled:
                ASSERT_TRUE(run([&] { return FileSize() == 99'608; }));
                window.OnCancel();
                break;
            case End::Failed:
                ASSERT_TRUE(run([&] { return window.LastStatus() >= 0; }));
                ASSERT_EQ(window.LastStatus(), kBackupReceiveFailed);
                window.OnCancel();
                break;
        }
    }

    TestClock clock;
    ScopedClockOverride useClock{clock};
    ormidon::RecordingMessageBoxSink boxes;
    AppRecordScope scope;
    sim::SimulatedRecorder device;
    TempFolder folder;
    NetworkBackupJob job;
    std::atomic<bool> release{false};
};

// Tamburo's window in this process, over the link as the program serves it: for each end,
// rounds whose acknowledgement is held until the download ended (the player does not read
// its link until then), and rounds whose acknowledgement runs free against the end.
TEST_F(DynamicDownloadEndTest, APlayerThatAcknowledgesLateShowsTheWholeFile) {
    PlayerLink& link = BackupPlayerLink();
    constexpr int kRounds = 12;
    for (End end : {End::Complete, End::Cancelled, End::Failed}) {
        for (int round = 0; round < kRounds; ++round) {
            const bool held = round % 2 == 0;
            SCOPED_TRACE(std::string(NameOf(end)) + (held ? ", held" : ", free") + ", round " +
                         std::to_string(round));
            std::filesystem::remove(job.file);
            ScriptFor(end);
            link.ExpectPlayer(::getpid());
            HandOffWindow player(job.file.string());
            ASSERT_TRUE(player.Connect(link.LinkPath()));
            ASSERT_TRUE(ormidon::testing::ProcessEventsUntil([&] { return link.PlayerConnected(); },
                                                             kBoundMs));
            // The player's reads of its link, which it makes on this thread.
            auto* reads = player.findChild<QSocketNotifier*>();
            ASSERT_NE(reads, nullptr);
            {
                CDownloadProgressDlg window(nullptr, job, false);
                if (held) reads->setEnabled(false);
                ASSERT_TRUE(window.OnInitDialog());
                window.show();
                ASSERT_NO_FATAL_FAILURE(RunToTheEnd(window, end, RunEvents));
                if (held) {
                    // Nothing was acknowledged: the end waits for the player, which has heard
                    // only START (a failure's STOP goes without it).
                    EXPECT_EQ(link.f_BackupPlayerAck.load(), 0u);
                    EXPECT_EQ(link.HoldsEndNotices(), end != End::Failed);
                    EXPECT_EQ(player.BytesReceived(), 0u);
                    if (end == End::Complete) {
                        // The player did not play the file at the end: PLAY is offered.
                        EXPECT_TRUE(ormidon::FindControl<QPushButton>(&window,
                                                                      CDownloadProgressDlg::kIdPlay)
                                        ->isVisible());
                    }
                }
                // The player reads its link now: it acknowledges and hears the end.
                reads->setEnabled(true);
                ASSERT_TRUE(
                    ormidon::testing::ProcessEventsUntil([&] { return player.Ended(); }, kBoundMs));
            }
            // Everything sent before a marker was read: no second end came after the first.
            ASSERT_TRUE(link.Send(kLinkCopyData, 0, COPYDATA_BACKUP_MUTEX,
                                  PaddedText("marker", kBackupMutexBytes)));
            ASSERT_TRUE(ormidon::testing::ProcessEventsUntil(
                [&] { return player.MutexName() == "marker"; }, kBoundMs));
            EXPECT_FALSE(link.HoldsEndNotices());

            const uint64_t size = FileSize();
            switch (end) {
                case End::Complete:
                    EXPECT_EQ(size, 1024u * 1024);
                    EXPECT_EQ(player.BytesReceived(), size);
                    EXPECT_EQ(player.BytesText(), QString("Download complete: %1 bytes").arg(size));
                    EXPECT_TRUE(player.MessageText().contains("whole"))
                        << player.MessageText().toStdString();
                    break;
                case End::Cancelled:
                    // Before END 1 a player hears of the whole file: one that followed the
                    // download the rest of it, one that acknowledged late all of it.
                    EXPECT_EQ(player.BytesReceived(), size);
                    EXPECT_EQ(player.BytesText(),
                              QString("Download ended early: %1 bytes kept").arg(size));
                    EXPECT_TRUE(player.MessageText().contains("ended early"))
                        << player.MessageText().toStdString();
                    break;
                case End::Failed:
                    // A failure announces no bytes: the player reads what the file holds.
                    EXPECT_EQ(player.BytesText(),
                              QString("Download ended early: %1 bytes kept").arg(size));
                    EXPECT_TRUE(player.MessageText().contains("failed"))
                        << player.MessageText().toStdString();
                    break;
            }
            // What it shows is what the file holds, read to its end.
            PlayerWindow whole;
            ASSERT_TRUE(whole.Load(job.file));
            EXPECT_EQ(player.Player()->FrameCount(), whole.FrameCount());
            if (end == End::Complete) {
                EXPECT_GT(whole.FrameCount(), 0);
            }
            if (round == 0 && end == End::Complete)
                ormidon::testing::SaveScreenshot(&player, "player-late-acknowledgement");
        }
    }
}

#ifdef ORMIDON_TAMBURO
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool Signal(const Descriptor& process, int signal) {
    return ::syscall(SYS_pidfd_send_signal, process.fd, signal, nullptr, 0) == 0;
}

// This process takes the orphans of its children for the object's lifetime and reaps them
// only when told: as under an init that reaps nothing, a player that ended stays a zombie.
class KeptZombies {
  public:
    KeptZombies() { ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); }
    ~KeptZombies() { ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0); }
    static void Reap(pid_t pid) { ::waitpid(pid, nullptr, WNOHANG); }
};

// The real Tamburo, started by the hand-off as the Network Backup page starts it, stopped
// from its HELLO until the download ended: once it runs again it acknowledges, takes the end
// and reads the file. Its link is read in order, so the acknowledgement of a START sent
// after the end shows that it took the end before.
TEST_F(DynamicDownloadEndTest, TheRealTamburoAcknowledgingLateReadsTheFile) {
    TempFolder programFolder;
    std::filesystem::create_symlink(ORMIDON_TAMBURO, programFolder / kPlaybackProgramName);
    ormidon::SetProgramFolderForTesting(programFolder.path());
    PlayerLink& link = BackupPlayerLink();
    const KeptZombies zombies;
    for (End end : {End::Complete, End::Cancelled, End::Failed}) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(std::string(NameOf(end)) + ", round " + std::to_string(round));
            std::filesystem::remove(job.file);
            ScriptFor(end);
            ForgetBackupPlayer();
            link.f_BackupPlayerStarted = 0;
            // The HELLO wait runs on the test clock: a player still not there after the real
            // bound gets the wait's whole bound, so the test fails instead of hanging.
            std::atomic<bool> returned{false};
            std::thread guard([&] {
                if (!WaitUntil([&] { return returned.load(); }, kBoundMs))
                    clock.Advance(kPlayerHelloWaitMs);
            });
            EXPECT_TRUE(ChooseBackupPlayer(true, job.file.string(), 0));
            returned = true;
            guard.join();
            ASSERT_TRUE(boxes.Ids().empty()) << "Tamburo did not start";
            const auto pid = static_cast<pid_t>(link.dw_BackupPlayerProcessId.load());
            ASSERT_GT(pid, 0);
            ASSERT_TRUE(link.PlayerConnected());
            // Tamburo is no child of this process: its signals and its end go through a
            // descriptor of it, taken while it is connected. A zombie that no init reaps has
            // ended all the same.
            const Descriptor process{static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))};
            ASSERT_GE(process.fd, 0);
            ASSERT_TRUE(Signal(process, SIGSTOP));
            {
                CDownloadProgressDlg window(nullptr, job, false);
                ASSERT_TRUE(window.OnInitDialog());
                window.show();
                ASSERT_NO_FATAL_FAILURE(RunToTheEnd(window, end, RunEvents));
                EXPECT_EQ(link.f_BackupPlayerAck.load(), 0u);
                EXPECT_EQ(link.HoldsEndNotices(), end != End::Failed);
            }
            ASSERT_TRUE(Signal(process, SIGCONT));
            ASSERT_TRUE(WaitUntil([&] { return link.f_BackupPlayerAck.load() == 1; }, kBoundMs));
            EXPECT_FALSE(link.HoldsEndNotices());
            // A START behind the end: its acknowledgement comes once Tamburo took the end.
            link.BeginDownload();
            ASSERT_TRUE(link.Send(WM_DOWNLOADSTART, 0, 1));
            ASSERT_TRUE(WaitUntil([&] { return link.f_BackupPlayerAck.load() == 1; }, kBoundMs));
            EXPECT_TRUE(link.PlayerConnected());
            // It has the file open: it read it at the end (a player told nothing never does).
            bool open = false;
            std::error_code error;
            const std::filesystem::path file = std::filesystem::weakly_canonical(job.file, error);
            for (const auto& fd : std::filesystem::directory_iterator(
                     "/proc/" + std::to_string(pid) + "/fd", error)) {
                std::error_code readError;
                if (std::filesystem::read_symlink(fd.path(), readError) == file) open = true;
            }
            EXPECT_TRUE(open);
            ForgetBackupPlayer();
            ASSERT_TRUE(Signal(process, SIGTERM));
            pollfd ended{process.fd, POLLIN, 0};
            EXPECT_EQ(::poll(&ended, 1, kBoundMs), 1);
            KeptZombies::Reap(pid);
        }
    }
}
#endif

}  // namespace
}  // namespace ormidon::test
