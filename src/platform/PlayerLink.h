#pragma once
// This program's end of the link to the playback program: a Unix-domain socket in a folder
// of its own (mode 0700), whose path the player gets in ORMIDON_PLAYER_LINK. Only the
// process this program started may connect (its pid is checked with SO_PEERCRED); its first
// frame, HELLO, names its window, which its acknowledgements name again. The frames are the
// hand-off's window messages (PlayerLinkFrame.h).
//
// A service thread reads the player's frames and writes what this program sends, so no send
// ever waits for the player: a player that takes nothing for kSendStallMs is dropped, as is
// one whose stream breaks. The hand-off fields follow the player's frames: ACK (from the
// recorded player only) sets the acknowledgement and the buffer size, STOP the stop flag.
// The end notices of a download that ended before the player acknowledged it wait here and
// go with the acknowledgement, so that a player that was slow to answer still hears the end.
//
// The named mutex shared with the player is an flock on a file of that name in the link
// folder; waits for it are bounded and see a stop request. The lock is taken for a download:
// the worker of an earlier download (which may outlive its window) neither takes it nor lets
// it go while a later download is under way, since every worker shares one descriptor.
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Event.h"
#include "platform/PlayerLinkFrame.h"
#include "platform/Thread.h"

namespace ormidon {

inline constexpr const char* kPlayerLinkVariable = "ORMIDON_PLAYER_LINK";
// The downloading program's process, beside the link: the player takes the keyboard from that
// program's windows, never from another program's.
inline constexpr const char* kPlayerProgramVariable = "ORMIDON_PLAYER_PROGRAM";

class PlayerLink {
  public:
    static constexpr uint32_t kSendStallMs = 2000;
    static constexpr uint64_t kDefaultBufferBytes = 102'400;
    // Queued bytes beyond this drop the player as a stalled one would.
    static constexpr std::size_t kMaxQueuedBytes = 1 << 20;

    PlayerLink();
    ~PlayerLink();
    PlayerLink(const PlayerLink&) = delete;
    PlayerLink& operator=(const PlayerLink&) = delete;

    // The socket's path, made with its folder on first use; empty when it cannot be made.
    std::filesystem::path LinkPath();
    std::filesystem::path Folder() const;
    // Removes the folder with everything in it, for a process that ends without destroying
    // the link: no player can connect from now on, and no folder is made again. Closes and
    // joins nothing.
    void RemoveFolder();

    // Leaves connections waiting until ExpectPlayer names the process that may connect:
    // a player started now cannot connect before its pid is known.
    void HoldConnections();
    // From now on only process `pid` may connect; a present connection is dropped and the
    // player's id forgotten. Ends HoldConnections.
    void ExpectPlayer(pid_t pid);
    // Waits up to `timeoutMs` (the clock's) for the expected player's HELLO; its id, or 0.
    uint64_t WaitHello(uint32_t timeoutMs, std::stop_token stop = {});
    // True while the player that said HELLO is connected and is the expected process.
    bool PlayerConnected() const;
    // Closes the connection; nothing more reaches the player or comes from it.
    void DropPlayer();
    // The same, while download `download` is the current one: a worker of an earlier
    // download, kept past its window, cannot drop a later download's player.
    void DropPlayer(uint64_t download);

    // Queues a frame for the connected player; false when there is none.
    bool Send(uint32_t message, uint32_t wParam, uint64_t lParam, std::string_view data = {});
    // Frames queued and not yet taken by the player (bytes).
    std::size_t QueuedBytes() const;

    // A new download, named by the number returned: not acknowledged, not stopped, no buffer
    // size; end notices still held for an earlier download are dropped, and what an earlier
    // download sends from now on goes nowhere (its worker may outlive its window).
    uint64_t BeginDownload();
    // Queues a frame of download `download` for the connected player; false when there is
    // none or a later download began.
    bool SendOfDownload(uint64_t download, uint32_t message, uint32_t wParam, uint64_t lParam);
    enum class EndNotices { Sent, Held, None };
    // The end notices of download `download`. A player that acknowledged it and did not stop
    // it gets `following` at once (Sent). One that has not acknowledged it yet gets `late`
    // the moment its acknowledgement arrives (Held): the check and the hold are one step with
    // the acknowledgement, so an ACK that crosses the end neither loses nor doubles them. A
    // player that stopped, or none, gets nothing (None); so does one that stops, is dropped
    // or goes before it acknowledges, and a new download drops them. The end of an earlier
    // download does nothing (None): the current one's held notices stay.
    EndNotices SendEndNotices(uint64_t download, std::vector<LinkFrame> following,
                              std::vector<LinkFrame> late);
    // End notices wait for the player's acknowledgement.
    bool HoldsEndNotices() const;

    // The hand-off fields.
    std::atomic<uint32_t> dw_BackupPlayerProcessId{0};
    std::atomic<uint64_t> h_BackupPlayerWnd{0};  // the player's window, from its HELLO
    std::atomic<uint32_t> f_BackupPlayerAck{0};
    std::atomic<uint32_t> f_BackupPlayerStop{0};
    std::atomic<uint64_t> dw_BackupPlayerBufferSize{0};
    std::atomic<uint32_t> f_BackupPlayerStarted{0};

    // The named mutex: a lock file in the link folder.
    bool CreateMutex(const std::string& name);
    void CloseMutex();
    bool HasMutex() const;
    std::string MutexName() const;
    // Superseded: a later download began, whose player this one's file is not for.
    enum class LockResult { Locked, NoMutex, TimedOut, Stopped, Superseded };
    // Takes the mutex for download `download`, waiting at most `boundMs` of the clock;
    // NoMutex when there is none (nothing to wait for).
    LockResult LockMutex(uint64_t download, uint32_t boundMs, std::stop_token stop = {});
    // Lets go of the mutex when download `download` holds it; otherwise does nothing.
    void UnlockMutex(uint64_t download);

  private:
    void Serve(std::stop_token stop);
    void Wake();
    void OnFrame(const LinkFrame& frame);
    void CloseConnectionLocked();
    bool EnsureOpenLocked();
    // Adds frames to what goes to the connected player.
    void AppendLocked(const std::vector<LinkFrame>& frames);
    // Queues frames for the connected player; false (and the player dropped) when the queue
    // grows past its bound.
    bool QueueLocked(const std::vector<LinkFrame>& frames);

    mutable std::mutex m_mutex;
    std::filesystem::path m_folder;
    std::filesystem::path m_socketPath;
    bool m_folderRemoved = false;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_conn = -1;
    pid_t m_expected = 0;
    bool m_holding = false;
    pid_t m_peer = 0;
    bool m_hello = false;
    std::string m_out;
    // The number of the current download.
    uint64_t m_download = 0;
    // End notices that wait for the player's acknowledgement of the current download.
    std::vector<LinkFrame> m_heldEnd;
    uint32_t m_lastProgress = 0;
    LinkFrameReader m_reader;
    Event m_helloEvent{true};

    int m_lockFd = -1;
    std::string m_lockName;
    // The download that holds the lock; 0 for none.
    uint64_t m_lockHolder = 0;

    Thread m_thread;
};

// The player's side: connects to the link at `path` and says HELLO with its pid and `id`.
// The connected descriptor (close-on-exec), or -1.
int ConnectPlayerLink(const std::filesystem::path& path, uint64_t id);
// Writes a whole frame on a blocking descriptor; false when the link is gone.
bool WriteLinkFrame(int fd, const LinkFrame& frame);

}  // namespace ormidon
