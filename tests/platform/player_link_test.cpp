// The link to the playback program, with this test process as the player: who may connect,
// what the player's frames change, a player that stops reading, and the shared lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/PlayerLink.h"
#include "platform/Thread.h"

namespace ormidon {
namespace {

template <typename Condition>
bool WaitFor(Condition done, int limitMs = 5000) {
    for (int waited = 0; !done(); waited += 2) {
        if (waited >= limitMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class PlayerLinkTest : public ::testing::Test {
  protected:
    // Connects this process as the expected player.
    int Connect(uint64_t id = 77) {
        link.ExpectPlayer(::getpid());
        const int fd = ConnectPlayerLink(link.LinkPath(), id);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(Hello(), id);
        return fd;
    }
    // The HELLO wait runs on the test clock, which nobody advances: a stop after some real
    // seconds ends it when the HELLO never comes.
    uint64_t Hello() {
        std::stop_source giveUp;
        std::mutex mutex;
        std::condition_variable_any wake;
        std::jthread guard([&](std::stop_token done) {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, done, std::chrono::seconds(5), [] { return false; });
            if (!done.stop_requested()) giveUp.request_stop();
        });
        const uint64_t id = link.WaitHello(10'000, giveUp.get_token());
        guard.request_stop();
        return id;
    }

    TestClock clock;
    ScopedClockOverride useClock{clock};
    PlayerLink link;
};

TEST_F(PlayerLinkTest, TheFolderIsPrivateAndOnlyTheStartedProcessIsHeard) {
    const std::filesystem::path path = link.LinkPath();
    ASSERT_FALSE(path.empty());
    struct stat st {};
    ASSERT_EQ(::stat(link.Folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Another process was started: this one's connection is not taken. It only connects:
    // the link may close it before a HELLO could be written.
    link.ExpectPlayer(::getpid() + 1);
    const int stranger = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(stranger, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.native().size(), sizeof address.sun_path);
    std::copy(path.native().begin(), path.native().end(), address.sun_path);
    ASSERT_EQ(::connect(stranger, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    char byte;
    EXPECT_LE(::read(stranger, &byte, 1), 0);  // closed by the link
    EXPECT_FALSE(link.PlayerConnected());
    ::close(stranger);

    const int fd = Connect();
    EXPECT_TRUE(link.PlayerConnected());
    EXPECT_EQ(link.h_BackupPlayerWnd.load(), 77u);
    ::close(fd);
    EXPECT_TRUE(WaitFor([&] { return !link.PlayerConnected(); }));
}

TEST_F(PlayerLinkTest, ALinkWithoutItsThreadStaysClosedAndOpensNextTime) {
    ormidon::FailThreadStartsForTesting(1);
    EXPECT_TRUE(link.LinkPath().empty());
    EXPECT_TRUE(link.Folder().empty());
    // The next use opens it whole.
    const int fd = Connect();
    EXPECT_TRUE(link.PlayerConnected());
    ::close(fd);
}

// A process that ends without destroying the link removes its folder first: nothing of it
// stays, no player reaches it, and no folder is made again.
TEST_F(PlayerLinkTest, ARemovedFolderLeavesNothingAndIsNotMadeAgain) {
    const int fd = Connect();
    ASSERT_TRUE(link.CreateMutex("NETWORKBK_1"));
    const std::filesystem::path folder = link.Folder();
    ASSERT_TRUE(std::filesystem::exists(folder / "link"));

    link.RemoveFolder();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(link.Folder().empty());
    EXPECT_TRUE(link.LinkPath().empty());
    EXPECT_FALSE(link.CreateMutex("NETWORKBK_2"));
    EXPECT_LT(ConnectPlayerLink(folder / "link", 78), 0);
    ::close(fd);
}

TEST_F(PlayerLinkTest, APlayerConnectingWhileHeldIsTakenOnceItsProcessIsKnown) {
    ASSERT_FALSE(link.LinkPath().empty());
    // The service thread now sits in a wait that includes new connections.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    link.HoldConnections();
    // A quick player connects before its start has returned its pid ...
    const int fd = ConnectPlayerLink(link.LinkPath(), 77);
    ASSERT_GE(fd, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // ... and is heard once it is.
    link.ExpectPlayer(::getpid());
    EXPECT_EQ(Hello(), 77u);
    EXPECT_TRUE(link.PlayerConnected());
    ::close(fd);
}

TEST_F(PlayerLinkTest, OnlyTheRecordedPlayersAckCounts) {
    const int fd = Connect(77);
    const struct {
        uint32_t kb;
        uint64_t id;
        bool counts;
        uint64_t bytes;
    } cases[] = {
        {64, 78, false, 0},
        {0, 77, true, 102'400},
        {64, 77, true, 65'536},
        {0xFFFFFFFF, 77, true, uint64_t{0xFFFFFFFF} * 1024},
    };
    for (const auto& c : cases) {
        link.f_BackupPlayerAck = 0;
        link.dw_BackupPlayerBufferSize = 0;
        ASSERT_TRUE(WriteLinkFrame(fd, {WM_PLAYERACK, c.kb, c.id, {}}));
        // A STOP behind it shows the ACK was read.
        link.f_BackupPlayerStop = 0;
        ASSERT_TRUE(WriteLinkFrame(fd, {WM_DOWNLOADSTOP, 0, 0, {}}));
        ASSERT_TRUE(WaitFor([&] { return link.f_BackupPlayerStop.load() == 1; }));
        EXPECT_EQ(link.f_BackupPlayerAck.load(), c.counts ? 1u : 0u);
        EXPECT_EQ(link.dw_BackupPlayerBufferSize.load(), c.bytes);
    }
    ::close(fd);
}

TEST_F(PlayerLinkTest, FramesReachThePlayerWholeAndABrokenStreamDropsIt) {
    const int fd = Connect();
    ASSERT_TRUE(link.Send(kLinkCopyData, 9, COPYDATA_BACKUP_PATH,
                          PaddedText("/tmp/CH01_0001.dvr.part", kBackupPathBytes)));
    ASSERT_TRUE(link.Send(WM_DOWNLOADDATA, 0, 5'000'000'000ULL));
    LinkFrameReader reader;
    std::vector<LinkFrame> frames;
    char buffer[512];
    while (frames.size() < 2) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        ASSERT_GT(got, 0);
        reader.Feed(buffer, static_cast<std::size_t>(got),
                    [&](const LinkFrame& f) { frames.push_back(f); });
    }
    EXPECT_EQ(frames[0].data.size(), kBackupPathBytes);
    EXPECT_EQ(TextOfPadded(frames[0].data), "/tmp/CH01_0001.dvr.part");
    EXPECT_EQ(frames[1].lParam, 5'000'000'000ULL);

    // A frame longer than any of the hand-off's: the player is dropped.
    const std::string header =
        EncodeLinkFrame({WM_PLAYERACK, 0, 77, std::string(kLinkMaxData + 1, 'x')});
    ASSERT_EQ(::write(fd, header.data(), header.size()), static_cast<ssize_t>(header.size()));
    EXPECT_TRUE(WaitFor([&] { return !link.PlayerConnected(); }));
    EXPECT_EQ(link.f_BackupPlayerAck.load(), 0u);
    EXPECT_FALSE(link.Send(WM_DOWNLOADDATA, 0, 1));
    ::close(fd);
}

TEST_F(PlayerLinkTest, APlayerThatStopsReadingIsDroppedAndSendsNeverWait) {
    const int fd = Connect();
    const std::string path(kBackupPathBytes, 'p');
    // Fill everything the socket takes and queue 64 KiB behind it: the socket holds less than
    // twice the send buffer of the link's end, which has the default, as this end has. Each
    // send returns at once, where one that waited for the player would wait for good.
    int sendBuffer = 0;
    socklen_t size = sizeof sendBuffer;
    ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, &size), 0);
    const std::size_t fill = 2 * static_cast<std::size_t>(sendBuffer) + 64 * 1024;
    ASSERT_LT(fill, PlayerLink::kMaxQueuedBytes);
    const std::size_t frame =
        EncodeLinkFrame({kLinkCopyData, 0, COPYDATA_BACKUP_PATH, path}).size();
    std::chrono::steady_clock::duration longest{};
    for (std::size_t sent = 0; sent < fill; sent += frame) {
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(link.Send(kLinkCopyData, 0, COPYDATA_BACKUP_PATH, path));
        longest = std::max(longest, std::chrono::steady_clock::now() - started);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    EXPECT_LT(longest, std::chrono::seconds(1));
    EXPECT_TRUE(link.PlayerConnected());
    clock.Advance(PlayerLink::kSendStallMs - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_TRUE(link.PlayerConnected());
    clock.Advance(1);
    // On a busy machine the link may still have been filling the socket when the clock
    // moved: each further step gives it the whole bound from its last send, until the socket
    // is full and it is dropped.
    for (int step = 0; step < 50 && !WaitFor([&] { return !link.PlayerConnected(); }, 1000); ++step)
        clock.Advance(PlayerLink::kSendStallMs);
    EXPECT_FALSE(link.PlayerConnected());
    ::close(fd);
}

TEST_F(PlayerLinkTest, TheMutexIsALockFileWithBoundedWaits) {
    const uint64_t download = link.BeginDownload();
    EXPECT_EQ(link.LockMutex(download, 10'000), PlayerLink::LockResult::NoMutex);
    EXPECT_FALSE(link.CreateMutex("../escape"));
    ASSERT_TRUE(link.CreateMutex("NETWORKBK_1234"));
    const std::filesystem::path file = link.Folder() / "NETWORKBK_1234";
    ASSERT_TRUE(std::filesystem::exists(file));

    EXPECT_EQ(link.LockMutex(download, 10'000), PlayerLink::LockResult::Locked);
    link.UnlockMutex(download);

    // The player holds it: the wait ends at its bound, or at a stop request.
    const int player = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(player, LOCK_EX), 0);
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.request_stop();
    });
    EXPECT_EQ(link.LockMutex(download, 10'000, stop.get_token()), PlayerLink::LockResult::Stopped);
    stopper.join();
    // The clock runs on once the wait tries the lock again and again.
    std::thread advancer([&] {
        EXPECT_TRUE(clock.WaitForPollingWaits(1));
        clock.Advance(9'999);
        EXPECT_TRUE(clock.WaitForPollingWaits(1));  // not over yet: it tries again
        clock.Advance(1);
    });
    EXPECT_EQ(link.LockMutex(download, 10'000), PlayerLink::LockResult::TimedOut);
    advancer.join();
    // A later download that begins during the wait ends it: this file is not its player's.
    std::thread beginner([&] {
        EXPECT_TRUE(clock.WaitForPollingWaits(1));
        link.BeginDownload();
        clock.Advance(1);
    });
    EXPECT_EQ(link.LockMutex(download, 10'000), PlayerLink::LockResult::Superseded);
    beginner.join();
    ::close(player);
    const uint64_t next = link.BeginDownload();
    EXPECT_EQ(link.LockMutex(next, 10'000), PlayerLink::LockResult::Locked);
    link.UnlockMutex(next);

    link.CloseMutex();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(link.LockMutex(next, 10'000), PlayerLink::LockResult::NoMutex);
}

// Every worker locks through the link's one descriptor, whose lock a second lock does not
// wait for and any unlock ends. A worker of an earlier download, kept past its window, that
// locks or unlocks after a new download began leaves the current download's lock as it is:
// the player (a description of its own) gets the file only once neither download's writer
// holds it for the current one.
TEST_F(PlayerLinkTest, AnEarlierDownloadsLockLeavesTheCurrentOnesAlone) {
    enum class Step { EarlierLocks, EarlierUnlocks, NewDownload, CurrentLocks, CurrentUnlocks };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool playerLocks;  // at the end
    };
    const Case cases[] = {
        {"the earlier unlocks while the current holds it",
         {Step::EarlierLocks, Step::NewDownload, Step::CurrentLocks, Step::EarlierUnlocks},
         false},
        {"then the current unlocks",
         {Step::EarlierLocks, Step::NewDownload, Step::CurrentLocks, Step::EarlierUnlocks,
          Step::CurrentUnlocks},
         true},
        {"the earlier unlocks before the current locks",
         {Step::EarlierLocks, Step::NewDownload, Step::EarlierUnlocks},
         true},
        {"the earlier locks after the new one began",
         {Step::NewDownload, Step::EarlierLocks, Step::CurrentLocks, Step::EarlierUnlocks},
         false},
        {"the earlier locks after the current let go",
         {Step::NewDownload, Step::CurrentLocks, Step::CurrentUnlocks, Step::EarlierLocks},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(link.CreateMutex("NETWORKBK_1"));
        const uint64_t earlier = link.BeginDownload();
        uint64_t current = 0;
        for (Step step : c.steps) {
            switch (step) {
                case Step::EarlierLocks:
                    // Once the new download began, the earlier one's file is no player's.
                    EXPECT_EQ(link.LockMutex(earlier, 10'000),
                              current == 0 ? PlayerLink::LockResult::Locked
                                           : PlayerLink::LockResult::Superseded);
                    break;
                case Step::EarlierUnlocks:
                    link.UnlockMutex(earlier);
                    break;
                case Step::NewDownload:
                    current = link.BeginDownload();
                    break;
                case Step::CurrentLocks:
                    EXPECT_EQ(link.LockMutex(current, 10'000), PlayerLink::LockResult::Locked);
                    break;
                case Step::CurrentUnlocks:
                    link.UnlockMutex(current);
                    break;
            }
        }
        const int player = ::open((link.Folder() / "NETWORKBK_1").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(player, 0);
        EXPECT_EQ(::flock(player, LOCK_EX | LOCK_NB) == 0, c.playerLocks);
        ::close(player);
        link.CloseMutex();
    }
}

// What reaches the player up to a marker frame that the test sends after everything else:
// the frames before it, as "message:wParam:lParam".
std::vector<std::string> FramesBeforeMarker(PlayerLink& link, int fd) {
    std::vector<std::string> frames;
    if (!link.Send(kLinkCopyData, 0, COPYDATA_BACKUP_PATH, "marker")) return {"no link"};
    LinkFrameReader reader;
    char buffer[512];
    bool marker = false;
    while (!marker) {
        // A marker that never comes fails the test rather than hanging it.
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, 5000) != 1) return {"no marker"};
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) return {"closed"};
        reader.Feed(buffer, static_cast<std::size_t>(got), [&](const LinkFrame& f) {
            if (f.message == kLinkCopyData) {
                marker = true;
                return;
            }
            frames.push_back(std::to_string(f.message) + ":" + std::to_string(f.wParam) + ":" +
                             std::to_string(f.lParam));
        });
    }
    return frames;
}

std::string Notice(uint32_t message, uint32_t wParam, uint64_t lParam) {
    return std::to_string(message) + ":" + std::to_string(wParam) + ":" + std::to_string(lParam);
}

// The end notices of a download: at once to a player that acknowledged it, with its
// acknowledgement to one that had not yet, and to none that stopped, was dropped, went, or
// whose download gave way to a new one. What an earlier download's worker sends at its end
// (it may outlive its window) does nothing: the current download's notices stay as they were.
TEST_F(PlayerLinkTest, EndNoticesWaitForTheAcknowledgement) {
    const std::vector<LinkFrame> following = {{WM_DOWNLOADDATA, 0, 3, {}},
                                              {WM_DOWNLOADEND, 0, 0, {}}};
    const std::vector<LinkFrame> late = {{WM_DOWNLOADDATA, 0, 10, {}}, {WM_DOWNLOADEND, 0, 0, {}}};
    const std::vector<std::string> followingSeen = {Notice(WM_DOWNLOADDATA, 0, 3),
                                                    Notice(WM_DOWNLOADEND, 0, 0)};
    const std::vector<std::string> lateSeen = {Notice(WM_DOWNLOADDATA, 0, 10),
                                               Notice(WM_DOWNLOADEND, 0, 0)};
    enum class Step { Ack, End, EarlierEnd, Stop, NewDownload, Drop, Close };
    const struct {
        const char* name;
        std::vector<Step> steps;
        PlayerLink::EndNotices result;
        std::vector<std::string> seen;
    } cases[] = {
        {"ack before the end", {Step::Ack, Step::End}, PlayerLink::EndNotices::Sent, followingSeen},
        {"ack after the end", {Step::End, Step::Ack}, PlayerLink::EndNotices::Held, lateSeen},
        {"an earlier download ends after the end",
         {Step::End, Step::EarlierEnd, Step::Ack},
         PlayerLink::EndNotices::Held,
         lateSeen},
        {"an earlier download ends after the ack",
         {Step::Ack, Step::EarlierEnd, Step::End},
         PlayerLink::EndNotices::Sent,
         followingSeen},
        {"stopped before the end",
         {Step::Stop, Step::End, Step::Ack},
         PlayerLink::EndNotices::None,
         {}},
        {"stop, then ack", {Step::End, Step::Stop, Step::Ack}, PlayerLink::EndNotices::Held, {}},
        {"a new download",
         {Step::End, Step::NewDownload, Step::Ack},
         PlayerLink::EndNotices::Held,
         {}},
        {"dropped", {Step::End, Step::Drop}, PlayerLink::EndNotices::Held, {}},
        {"the player went", {Step::End, Step::Close}, PlayerLink::EndNotices::Held, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int fd = Connect(77);
        const uint64_t earlier = link.BeginDownload();
        const uint64_t download = link.BeginDownload();
        EXPECT_GT(download, earlier);
        std::optional<PlayerLink::EndNotices> result;
        for (Step step : c.steps) {
            switch (step) {
                case Step::Ack:
                    ASSERT_TRUE(WriteLinkFrame(fd, {WM_PLAYERACK, 0, 77, {}}));
                    ASSERT_TRUE(WaitFor([&] { return link.f_BackupPlayerAck.load() == 1; }));
                    break;
                case Step::End:
                    result = link.SendEndNotices(download, following, late);
                    break;
                case Step::EarlierEnd:
                    EXPECT_FALSE(link.SendOfDownload(earlier, WM_DOWNLOADSTOP, 0, 5));
                    EXPECT_EQ(link.SendEndNotices(earlier, {{WM_DOWNLOADEND, 1, 8, {}}},
                                                  {{WM_DOWNLOADEND, 1, 9, {}}}),
                              PlayerLink::EndNotices::None);
                    // Nor does its worker's drop at its lock's bound.
                    link.DropPlayer(earlier);
                    EXPECT_TRUE(link.PlayerConnected());
                    break;
                case Step::Stop:
                    ASSERT_TRUE(WriteLinkFrame(fd, {WM_DOWNLOADSTOP, 0, 0, {}}));
                    ASSERT_TRUE(WaitFor([&] { return link.f_BackupPlayerStop.load() == 1; }));
                    break;
                case Step::NewDownload:
                    link.BeginDownload();
                    break;
                case Step::Drop:
                    link.DropPlayer(download);
                    break;
                case Step::Close:
                    ::close(fd);
                    fd = -1;
                    ASSERT_TRUE(WaitFor([&] { return !link.PlayerConnected(); }));
                    break;
            }
        }
        EXPECT_EQ(result, c.result);
        EXPECT_FALSE(link.HoldsEndNotices());
        if (link.PlayerConnected()) {
            EXPECT_EQ(FramesBeforeMarker(link, fd), c.seen);
        }
        // A player that came back gets nothing of a download it had left.
        if (!link.PlayerConnected()) {
            if (fd >= 0) ::close(fd);
            fd = Connect(77);
            ASSERT_TRUE(WriteLinkFrame(fd, {WM_PLAYERACK, 0, 77, {}}));
            ASSERT_TRUE(WaitFor([&] { return link.f_BackupPlayerAck.load() == 1; }));
            EXPECT_EQ(FramesBeforeMarker(link, fd), std::vector<std::string>{});
        }
        ::close(fd);
        ASSERT_TRUE(WaitFor([&] { return !link.PlayerConnected(); }));
    }
}

// Spins for `micros` microseconds of real time: a thread that sleeps would come back too late
// to race.
void Spin(int64_t micros) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(micros);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// An acknowledgement that crosses the end: the player gets the end notices once, the
// following ones when its acknowledgement came first and the late ones otherwise. Both sides
// start together and each waits a random moment first, spread from nothing to well past the
// time an acknowledgement takes to arrive even on a busy machine, so that both orders happen
// and some rounds meet in between.
TEST_F(PlayerLinkTest, AnAckCrossingTheEndGetsTheNoticesOnce) {
    const int fd = Connect(77);
    std::mt19937 random(std::random_device{}());
    // Microseconds, log-uniform up to 20 ms.
    std::uniform_real_distribution<double> exponent(0.0, std::log(20'000.0));
    const auto wait = [&] { return static_cast<int64_t>(std::exp(exponent(random))) - 1; };
    int sent = 0;
    int held = 0;
    for (int round = 0; round < 2000 && (round < 200 || sent == 0 || held == 0); ++round) {
        SCOPED_TRACE(round);
        const uint64_t download = link.BeginDownload();
        const int64_t ackMicros = wait();
        const int64_t endMicros = wait();
        std::barrier start(2);
        std::thread player([&] {
            start.arrive_and_wait();
            Spin(ackMicros);
            WriteLinkFrame(fd, {WM_PLAYERACK, 0, 77, {}});
        });
        start.arrive_and_wait();
        Spin(endMicros);
        const PlayerLink::EndNotices result =
            link.SendEndNotices(download, {{WM_DOWNLOADEND, 0, 1, {}}},
                                {{WM_DOWNLOADDATA, 0, 10, {}}, {WM_DOWNLOADEND, 0, 2, {}}});
        player.join();
        ASSERT_TRUE(WaitFor([&] { return link.f_BackupPlayerAck.load() == 1; }));
        ASSERT_NE(result, PlayerLink::EndNotices::None);
        (result == PlayerLink::EndNotices::Sent ? sent : held) += 1;
        const std::vector<std::string> expected =
            result == PlayerLink::EndNotices::Sent
                ? std::vector<std::string>{Notice(WM_DOWNLOADEND, 0, 1)}
                : std::vector<std::string>{Notice(WM_DOWNLOADDATA, 0, 10),
                                           Notice(WM_DOWNLOADEND, 0, 2)};
        EXPECT_EQ(FramesBeforeMarker(link, fd), expected);
    }
    EXPECT_GT(sent, 0) << "the acknowledgement never came first";
    EXPECT_GT(held, 0) << "the end never came first";
    ::close(fd);
}

}  // namespace
}  // namespace ormidon
