#pragma once
// CDownloadProgressDlg: the "DVR-Network Backup" window of one network backup. Its worker
// runs the download (NetworkBackupDownload) and hands each status to the window's thread;
// the window shows the status texts and turns Cancel into Exit once the download has ended.
// Cancel (also Esc and the close button) is a request: the worker's socket wakes, the
// worker ends and is joined within a bound. Whenever the download ends while the device
// may still be sending (a cancel, a stall, a file that cannot be written), a device that
// can stop its side of the backup is told so from a worker of its own, which runs to its
// own bound after the window has gone. A worker
// that writes a disc is aborted; when the drive does not let go within its bound, the
// window closes anyway and the disc layer's keeper joins the worker later.
// The window takes the keyboard when it opens and, when the keyboard is with this program or
// its player, when the download ends; never in between.
// While a player follows the download, Cancel (and after the end, Exit and PLAY) stays in
// reach above the player's window without taking the keyboard from it: under a window
// manager the window is kept above the player's window only (from when the window manager
// shows it until the window closes or the player's window goes), so a click on the player
// brings the player's whole picture in front of the sheet, and one on the window brings both;
// without one every report brings the window back over the player's. The end takes the
// keyboard only from this program's windows and its player; from another program's it asks
// for the user's attention instead.
// Under a window manager one order holds whenever the player's window appears, before the
// window opens, while the download runs or after its end: the sheet, the player's window
// above it, this window above the player's, beside it unless the user moved this window.
// The window learns of the player's window when the window manager shows it. When the window
// closes over the player's window, the keyboard goes to the player; a player's window that
// appears only after the window closed comes up over the sheet. Nothing of this is done over
// another program's windows: while another program's window over the sheet has the keyboard,
// the order waits until the user is back in this program or the player; one beneath the
// sheet, which the sheet covers already, leaves the order to be made just above the sheet.
#include <QDialog>
#include <QPoint>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "net/NetworkBackupDownload.h"
#include "platform/Thread.h"
#include "platform/window/StackingRequests.h"
#include "platform/window/WindowManager.h"

class CCDBurner;
namespace ormidon {
class PlayerLink;
class WindowListWatch;
}  // namespace ormidon
class QLabel;
class QProgressBar;
class QPushButton;

class CDownloadProgressDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kIdCancel = 2;
    static constexpr int kIdProgress = 1447;
    static constexpr int kIdPlay = 1068;
    static constexpr int kIdStatus = 1448;
    // Results of the window: PLAY, and Cancel or Exit.
    static constexpr int kResultPlay = 255;
    static constexpr int kResultClosed = 0;
    // The bound of the worker's join when the window goes.
    static constexpr uint32_t kJoinBoundMs = 1200;

    // `job` names the device, the stretch and the file, which the download makes new.
    // `tellDevice`: Cancel also asks the device to stop its side ("/CancelNB.cgi").
    CDownloadProgressDlg(QWidget* parent, NetworkBackupJob job, bool tellDevice);
    ~CDownloadProgressDlg() override;

    // "Copy to CD": a finished download is then written by `writer` on the worker, between
    // the statuses "Writing cd ..." and the finished one. Set before OnInitDialog.
    void SetDiscWriter(CCDBurner* writer) { m_pDiscWriter = writer; }

    // Starts the download; false when its worker cannot start (nothing was asked of the
    // device or the player then). Called before the window is shown.
    bool OnInitDialog();

    // The status the window shows now, "" before the first one.
    QString StatusText() const;
    // Under the status, after an end short of the whole recording: what the kept file holds.
    QString NoteText() const;
    bool Finished() const;
    // The download made its file (it stays, whatever the end).
    bool FileMade() const;
    int LastStatus() const { return m_nLastStatus; }
    // Every status shown so far, in order (progress excluded).
    const std::vector<int>& Statuses() const { return m_statuses; }
    // The worker ended and was joined, or was left to the disc layer's keeper.
    bool WorkerEnded() const { return !m_thread.Joinable(); }
    // The worker was inside a drive when the window closed and went to the keeper.
    bool WorkerKept() const { return m_bWorkerKept; }
    // The operator cancelled before the download ended.
    bool Cancelled() const { return m_bCancelled; }
    // The user moved the window since the window manager placed it: it stays there.
    bool MovedByUser() const { return m_bUserMoved; }

    struct WorkerState;

    // True when the connected device stops its side of a backup on "/CancelNB.cgi": a DVR
    // from firmware "1043" on.
    static bool DeviceStopsBackupOnCancel();

    // The text of a status for the window; empty for progress.
    static QString StatusTextOf(int status);
    // What became of the disc after "Copy to CD".
    enum DiscOutcome : int { kNoDisc = -1, kDiscNotWritten = 0, kDiscWritten = 1 };
    // The note under the finished status: whether the disc was written; empty without one.
    static QString DiscText(int disc);
    // The note on the kept file of a download that ended short, with what the file holds.
    static QString KeptFileText(const std::filesystem::path& file);

  public slots:
    void OnCancel();
    void OnPlay();
    // Esc and the title bar's close button: Cancel.
    void reject() override;

    void setVisible(bool visible) override;
    // Closes the window: the keyboard goes to the player's window when that is beneath it.
    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The worker's WM_DOWNLOADSTATUS report, a queued call on the window's thread;
    // `keptFile`: the download ended short and its file stays.
    Q_INVOKABLE void OnDownloadStatus(int status, unsigned percent, bool keptFile);
    void StopWorker();
    // Moves the window beside the player's window, where the screen has room.
    void PlaceBesidePlayer();
    // Under a window manager, looks for the player's window now and whenever the window
    // manager's view changes, until the window manager shows it as the player's own; after,
    // keeps to it while it stays the player's.
    void WatchForPlayerWindow();
    void LookForPlayerWindow();
    // The player's window was found: the window goes beside it (unless the user moved the
    // window), is tied to it until the window closes, and stands above it over the sheet.
    void OnPlayerWindowFound();
    // Places the window beside the player's window again when their frames overlap, until
    // the user moves the window.
    void KeepBesidePlayer();
    // Settled once the window manager shows the opened window where the program has it too,
    // whether or not it ever gives it the keyboard.
    void SettleOnceShown();
    // The sheet, the player's window, this window, bottom to top; what is asked of the window
    // manager for it takes the keyboard from nobody. While another program's window over the
    // sheet has the keyboard, it waits until the user is back in this program or the player.
    void BringPlayerUnderWindow();
    // The player or its window went: nothing is asked about it any more.
    void ForgetPlayerWindow();
    void StopWatching();
    // The keyboard is in one of this program's windows or the player's, or in none.
    bool KeyboardInReach() const;
    // The worker: the transfer, then the disc when one is to be written. It holds its own
    // copies, since it may outlive the window (in a drive).
    static void DownloadFileThread(std::shared_ptr<WorkerState> state, const NetworkBackupJob& job,
                                   CCDBurner* writer, ormidon::PlayerLink* link, bool tellDevice,
                                   std::stop_token stop);

    NetworkBackupJob m_job;
    CCDBurner* m_pDiscWriter = nullptr;
    bool m_bTellDevice;
    // A player (whose windows open over this one) was known when the download started.
    bool m_bAbovePlayer = false;
    // A window manager keeps the windows' order: no report raises the window.
    bool m_bWindowManager = false;
    // The player's window, once the window manager shows it; 0 before, and once it went.
    uint64_t m_playerWindow = 0;
    // The player or its window went: its window is not looked for any more.
    bool m_bPlayerGone = false;
    // The order waits for the keyboard to come back from another program.
    bool m_bOrderWaits = false;
    // While it waits, what was asked of the window manager for the other program's window
    // with the keyboard: the player's window and this window under it (it stands over the
    // sheet) or just above the sheet (it stands beneath).
    ormidon::StackingRequests m_orderAsked;
    // Tells of changes to the window manager's view while the player's window is looked for.
    ormidon::WindowListWatch* m_pWatch = nullptr;
    bool m_bShown = false;
    // Where the window stood (inside its frame) after its last placement (the program's or the
    // window manager's), where the program last asked it to be, whether that move has not
    // come yet, and whether the user moved the window since: a window the user moved stays
    // where the user put it.
    QPoint m_placedAt;
    QPoint m_askedAt;
    bool m_bPlacing = false;
    bool m_bUserMoved = false;
    // The window manager placed the opened window (it shows it, or gave it the keyboard).
    bool m_bSettled = false;
    ormidon::WindowTie m_tie;
    std::shared_ptr<WorkerState> m_state;
    bool m_bWorkerKept = false;
    bool m_bCancelled = false;
    int m_nLastStatus = -1;
    std::vector<int> m_statuses;
    QLabel* m_pStatus;
    QLabel* m_pNote;
    QProgressBar* m_pProgress;
    QPushButton* m_pCancel;
    QPushButton* m_pPlay;
    ormidon::Thread m_thread;
};
