#include "backup/CDownloadProgressDlg.h"

#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMargins>
#include <QMetaObject>
#include <QMoveEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <system_error>

#include "backup/BackupPlayerHandOff.h"
#include "backup/CCDBurner.h"
#include "backup/DiscLayer.h"
#include "core/DeviceIdentity.h"
#include "core/SessionCookie.h"
#include "core/StringTable.h"
#include "net/CgiCommand.h"
#include "net/DeviceInfo.h"
#include "net/HalvoSendCommand.h"
#include "platform/Event.h"
#include "platform/WaitAny.h"
#include "platform/window/ControlId.h"
#include "platform/window/PlaceBeside.h"
#include "platform/window/WindowListWatch.h"
#include "sheet/ProgressSlot.h"

// What the window shares with its worker, which may outlive the window when it is inside
// a drive: the window is reached only through here, and not once it is gone.
struct CDownloadProgressDlg::WorkerState {
    std::mutex mutex;
    CDownloadProgressDlg* window = nullptr;  // null once the window is gone
    // Set once the player heard of the download: the worker waits for it before it starts.
    ormidon::Event started{true, false};
    std::atomic<bool> finished{false};     // the device's end frame came
    std::atomic<bool> playerPlays{false};  // a following player was told all is there
    std::atomic<bool> inDrive{false};      // the worker is writing the disc
    std::atomic<bool> fileMade{false};     // the download made its file
    std::atomic<int> disc{kNoDisc};        // what became of the disc to be written
    std::atomic<uint64_t> download{0};     // the player link's number of this download
    // The progress bar of the sheet the download began under; a later sheet's is never
    // driven by this download.
    std::shared_ptr<ProgressSlot> progress;

    void Post(int status, uint32_t percent, bool keptFile) {
        std::lock_guard lock(mutex);
        if (window == nullptr) return;
        QMetaObject::invokeMethod(window, "OnDownloadStatus", Qt::QueuedConnection,
                                  Q_ARG(int, status), Q_ARG(unsigned, percent),
                                  Q_ARG(bool, keptFile));
    }
};

namespace {

// A player that holds the shared lock this long is dropped from the download.
constexpr uint32_t kPlayerLockBoundMs = 10'000;
// The join of a worker that writes the disc: it is aborted, but the drive may not let go.
constexpr uint32_t kDriveJoinBoundMs = 200;

// Hands the download's reports to the window's thread and the sheet's progress bar, and,
// during a Dynamic Download, tells the player how much of the file is ready.
class WindowListener final : public NetworkBackupListener {
  public:
    // Made once the player heard of the download, whose number the state then holds.
    WindowListener(std::shared_ptr<CDownloadProgressDlg::WorkerState> state,
                   const std::stop_token& stop, ormidon::PlayerLink* link)
        : m_state(std::move(state)), m_stop(stop), m_link(link), m_download(m_state->download) {}
    void OnStatus(int status, uint32_t percent) override {
        // The finished status follows the player's end notice and any disc writing.
        if (status == kBackupFinished) return;
        // An end short of the whole recording tells what the kept file holds.
        const bool partial = status != kBackupProgress && status != kBackupFinished;
        Post(status, percent, partial && m_state->fileMade);
    }
    void Post(int status, uint32_t percent, bool keptFile = false) {
        m_state->Post(status, percent, keptFile);
    }
    void OnFileCreated() override { m_state->fileMade = true; }
    void OnProgress(uint32_t command, uint32_t value) override {
        // The end reaches the bar also after a stop, or the bar stays at its last percent;
        // it waits only for the slot, which the sheet frees or gives up as it goes.
        PostProgressCommandTo(m_state->progress, command, value,
                              command == PROGRESS_END ? std::stop_token{} : m_stop);
    }
    void OnDeviceLeftSending() override { m_deviceLeftSending = true; }
    bool DeviceLeftSending() const { return m_deviceLeftSending; }
    bool LockFile(const std::stop_token& stop) override {
        if (m_link == nullptr || m_dropped) return true;
        switch (m_link->LockMutex(m_download, kPlayerLockBoundMs, stop)) {
            case ormidon::PlayerLink::LockResult::Locked:
                m_locked = true;
                return true;
            case ormidon::PlayerLink::LockResult::Stopped:
                return false;
            case ormidon::PlayerLink::LockResult::TimedOut:
                // The player keeps the file to itself: the download goes on without it.
                m_link->DropPlayer(m_download);
                m_dropped = true;
                return true;
            case ormidon::PlayerLink::LockResult::NoMutex:
                return true;
            case ormidon::PlayerLink::LockResult::Superseded:
                // A later download began: its player does not read this file.
                return true;
        }
        return true;
    }
    void UnlockFile() override {
        if (m_locked) m_link->UnlockMutex(m_download);
        m_locked = false;
    }
    void OnData(uint64_t totalBytes) override {
        m_total = totalBytes;
        if (Following() && m_total > m_notified + m_link->dw_BackupPlayerBufferSize.load())
            NotifyData();
    }
    // The player's notices at the download's end. True when a following player was told
    // that the whole download is in the file: it plays the file already. A player that has
    // not acknowledged the download yet gets the file's bytes and the end with its
    // acknowledgement, so that it never waits for an end that went by. A worker kept past
    // its join that ends after a new download began tells the player nothing.
    bool Finish(int status) {
        if (m_link == nullptr || m_dropped) return false;
        switch (status) {
            case kBackupFinished:
                return SendEnd(0) == ormidon::PlayerLink::EndNotices::Sent;
            case kBackupRequestFailed:
            case kBackupReceiveFailed:
                m_link->SendOfDownload(m_download, ormidon::WM_DOWNLOADSTOP, 0,
                                       ormidon::kStopNetworkFailure);
                return false;
            case kBackupFileFailed:
                m_link->SendOfDownload(m_download, ormidon::WM_DOWNLOADSTOP, 0,
                                       ormidon::kStopFileFailure);
                return false;
            default:
                SendEnd(1);
                return false;
        }
    }

  private:
    // The player acknowledged this download, did not stop it, and is still there: a player
    // that was dropped or whose link closed follows nothing.
    bool Following() const {
        return m_link != nullptr && !m_dropped && m_link->f_BackupPlayerAck.load() != 0 &&
               m_link->f_BackupPlayerStop.load() == 0 && m_link->PlayerConnected();
    }
    void NotifyData() {
        m_link->SendOfDownload(m_download, ormidon::WM_DOWNLOADDATA, 0, m_total - m_notified);
        m_notified = m_total;
    }
    // The end notice `end` (complete or not) after a notice of the file's bytes not yet
    // announced: to a following player the rest, to a player that acknowledges later
    // everything in the file. Either way the player hears of all that the file holds.
    ormidon::PlayerLink::EndNotices SendEnd(uint32_t end) {
        std::vector<ormidon::LinkFrame> following;
        if (m_total > m_notified)
            following.push_back({ormidon::WM_DOWNLOADDATA, 0, m_total - m_notified, {}});
        following.push_back({ormidon::WM_DOWNLOADEND, end, 0, {}});
        // Nothing was announced before the acknowledgement: this covers the whole file.
        std::vector<ormidon::LinkFrame> late;
        if (m_total > m_notified)
            late.push_back({ormidon::WM_DOWNLOADDATA, 0, m_total - m_notified, {}});
        late.push_back({ormidon::WM_DOWNLOADEND, end, 0, {}});
        const auto sent = m_link->SendEndNotices(m_download, std::move(following), std::move(late));
        if (sent != ormidon::PlayerLink::EndNotices::None) m_notified = m_total;
        return sent;
    }

    std::shared_ptr<CDownloadProgressDlg::WorkerState> m_state;
    const std::stop_token& m_stop;  // the worker's, which outlives the listener
    ormidon::PlayerLink* m_link;
    bool m_dropped = false;
    bool m_locked = false;
    bool m_deviceLeftSending = false;
    uint64_t m_download;
    uint64_t m_total = 0;
    uint64_t m_notified = 0;
};

ormidon::PlayerLink* FollowingLink() { return &BackupPlayerLink(); }

// The window of another program that has the keyboard; 0 when the keyboard is in one of this
// program's windows, the player's (process `player`), or in none: what this program does with
// the windows then takes it from nobody else.
uint64_t OtherProgramsKeyboard(int64_t player) {
    const std::optional<ormidon::KeyboardHolder> holder = ormidon::KeyboardHolderNow();
    // Off X11 nothing tells: the window takes it as it always did.
    if (!holder || holder->window == 0) return 0;
    if (holder->pid > 0 && holder->pid == static_cast<int64_t>(::getpid())) return 0;
    if (player > 0 && holder->pid == player) return 0;
    // A window of this program that does not name its process.
    const QWindowList windows = QGuiApplication::topLevelWindows();
    const bool ours = std::any_of(windows.begin(), windows.end(), [&](const QWindow* window) {
        return window->handle() != nullptr && window->winId() == holder->window;
    });
    return ours ? 0 : holder->window;
}

// True when another program's window `other`, which has the keyboard, stands where this
// program's windows can come over it: above the sheet `sheet` (0: none shown), and not a
// desktop or a dock, which the window manager keeps in a layer of their own. A window beneath
// the sheet is covered by the sheet already: the player's window and the download window
// over the sheet cover nothing that the user raised.
bool OverTheSheet(uint64_t other, uint64_t sheet) {
    return !ormidon::IsDesktopOrDock(other) &&
           (sheet == 0 || ormidon::StackedInOrder({sheet, other}));
}

// The windows `ours` (bottom to top) that stand above another program's window `other` go
// under it, the lowest first, each just under `other`: each comes between the one before and
// `other`, so they keep their order where the window manager restacks by the sibling, as the
// request asks, and where it carries a window's transients along with it (restacking a window
// against its own transient would move them apart). A window manager that gives a new window
// no keyboard may still show it on top, and raise a window whose ties change. True when
// anything was asked.
bool KeepUnder(std::initializer_list<uint64_t> ours, uint64_t other) {
    bool asked = false;
    for (const uint64_t window : ours)
        if (window != 0 && ormidon::StackedInOrder({other, window}))
            asked = ormidon::LowerUnder(window, other) || asked;
    return asked;
}

// Asks the device to stop its side of the backup ("/CancelNB.cgi") on a worker of its own,
// which the disc layer's keeper holds: it runs to the request's own bound (15 s each way),
// whatever becomes of the window and the download's worker, and ends early only when the
// program ends. The device's answer is not reported either way.
void TellDeviceToStopBackup() {
    const auto send = [](std::stop_token stop) {
        CCgiRequest request(CGI_CANCELNB);
        const std::string cookie = GetSessionCookie();
        if (!cookie.empty()) request.AddParam("Cookie", cookie);
        if (!request.IsValid()) return;
        HalvoSendCommand(CGI_CANCELNB, request.GetBuffer(), request.GetLength(), nullptr, 0,
                         nullptr, 0, nullptr, 0, nullptr, 15, 15, 0, stop);
    };
    try {
        KeepRunningWorker(ormidon::Thread(send));
    } catch (const std::system_error&) {
        // No thread for it: the download's worker sends it itself, off the window's thread
        // all the same, and is left to the keeper when the window does not wait for it.
        send({});
    }
}

}  // namespace

CDownloadProgressDlg::CDownloadProgressDlg(QWidget* parent, NetworkBackupJob job, bool tellDevice)
    : QDialog(parent),
      m_job(std::move(job)),
      m_bTellDevice(tellDevice),
      m_state(std::make_shared<WorkerState>()) {
    m_state->window = this;
    setWindowTitle("DVR-Network Backup");
    setFixedSize(360, 120);
    m_pStatus = new QLabel(this);
    m_pStatus->setGeometry(25, 12, 320, 30);
    QFont font("Arial");
    font.setPixelSize(18);
    m_pStatus->setFont(font);
    ormidon::SetControlId(m_pStatus, kIdStatus);
    // Under the status: what the kept file holds when the download ended short.
    m_pNote = new QLabel(this);
    m_pNote->setGeometry(25, 44, 320, 30);
    QFont noteFont("Arial");
    noteFont.setPixelSize(12);
    m_pNote->setFont(noteFont);
    m_pNote->setWordWrap(true);
    m_pProgress = new QProgressBar(this);
    m_pProgress->setGeometry(25, 48, 310, 16);
    m_pProgress->hide();  // the sheet's bar shows the progress
    ormidon::SetControlId(m_pProgress, kIdProgress);
    m_pPlay = new QPushButton("PLAY", this);
    m_pPlay->setGeometry(60, 80, 100, 28);
    m_pPlay->setEnabled(false);
    m_pPlay->hide();
    ormidon::SetControlId(m_pPlay, kIdPlay);
    m_pCancel = new QPushButton("Cancel", this);
    m_pCancel->setGeometry(200, 80, 100, 28);
    ormidon::SetControlId(m_pCancel, kIdCancel);
    connect(m_pCancel, &QPushButton::clicked, this, &CDownloadProgressDlg::OnCancel);
    connect(m_pPlay, &QPushButton::clicked, this, &CDownloadProgressDlg::OnPlay);
}

CDownloadProgressDlg::~CDownloadProgressDlg() {
    StopWorker();
    std::lock_guard lock(m_state->mutex);
    m_state->window = nullptr;
}

bool CDownloadProgressDlg::OnInitDialog() {
    if (m_thread.Joinable()) return true;
    ormidon::PlayerLink* link = FollowingLink();
    m_state->progress = CurrentProgressSlot();
    // The worker owns copies of what it needs: it may outlive the window (in a drive). It
    // waits until the player heard of the download, so that a worker that cannot start
    // leaves the player untold.
    try {
        m_thread = ormidon::Thread([state = m_state, job = m_job, writer = m_pDiscWriter, link,
                                    tellDevice = m_bTellDevice](std::stop_token stop) {
            if (ormidon::WaitAny({&state->started}, ormidon::kInfinite, stop).status !=
                ormidon::WaitStatus::Signalled)
                return;
            DownloadFileThread(state, job, writer, link, tellDevice, stop);
        });
    } catch (const std::system_error&) {
        return false;
    }
    if (link != nullptr) {
        m_state->download = link->BeginDownload();
        const uint64_t player = link->h_BackupPlayerWnd.load();
        if (player != 0) {
            link->Send(ormidon::WM_DOWNLOADSTART, 0, m_state->download.load());
            // The player's windows take the keyboard as they open. A window manager keeps
            // this window above the player's window only (the id the player said HELLO
            // with, when it is the player's own); without one the reports bring it back.
            m_bAbovePlayer = true;
            m_bWindowManager = ormidon::WindowManagerRuns();
            WatchForPlayerWindow();
        }
    }
    m_state->started.Set();
    return true;
}

void CDownloadProgressDlg::DownloadFileThread(std::shared_ptr<WorkerState> state,
                                              const NetworkBackupJob& job, CCDBurner* writer,
                                              ormidon::PlayerLink* link, bool tellDevice,
                                              std::stop_token stop) {
    WindowListener listener(state, stop, link);
    int status = RunNetworkBackup(job, stop, listener);
    // A device left sending refuses the next backup until it is told to stop.
    if (tellDevice && listener.DeviceLeftSending()) TellDeviceToStopBackup();
    if (status == kBackupFinished || status == kBackupNoData) state->finished = true;
    state->playerPlays = listener.Finish(status);
    if (status != kBackupFinished) return;
    if (writer != nullptr) {
        listener.Post(kBackupWritingDisc, 0);
        state->inDrive = true;
        bool written = false;
        writer->Burn(stop, &written);
        state->disc = written ? kDiscWritten : kDiscNotWritten;
        state->inDrive = false;
    }
    listener.Post(kBackupFinished, 0);
}

bool CDownloadProgressDlg::DeviceStopsBackupOnCancel() {
    return IsP5xKModel() && FirmwareAtLeast("1043");
}

QString CDownloadProgressDlg::StatusText() const { return m_pStatus->text(); }
QString CDownloadProgressDlg::NoteText() const { return m_pNote->text(); }

QString CDownloadProgressDlg::StatusTextOf(int status) {
    switch (status) {
        case kBackupRequestFailed:
            return QString::fromUtf8(LoadResourceString(4065));
        case kBackupFileFailed:
            return QString::fromUtf8(LoadResourceString(4105));
        case kBackupReceiveFailed:
            return QString::fromUtf8(LoadResourceString(4106));
        case kBackupNoData:
            return QString::fromUtf8(LoadResourceString(4107));
        case kBackupFinished:
            return "Download process is finished";
        case kBackupRefused:
            return QString::fromUtf8(LoadResourceString(4115));
        case kBackupWritingDisc:
            return "Writing cd ...";
        default:
            return {};
    }
}

QString CDownloadProgressDlg::DiscText(int disc) {
    switch (disc) {
        case kDiscWritten:
            return "The disc was written.";
        case kDiscNotWritten:
            return "The disc was not written.";
        default:
            return {};
    }
}

QString CDownloadProgressDlg::KeptFileText(const std::filesystem::path& file) {
    const QString name = QString::fromStdString(file.filename().string());
    const std::optional<uint64_t> kept = KeptBackupBytes(file);
    if (!kept) return QString("%1 cannot be read.").arg(name);
    if (*kept == 0) return QString("Empty file kept: %1").arg(name);
    return QString("Incomplete file kept: %1 (%2 bytes)").arg(name, QString::number(*kept));
}

void CDownloadProgressDlg::OnDownloadStatus(int status, unsigned percent, bool keptFile) {
    // Without a window manager the player's windows cover this one as they open: every
    // report brings it back over them, leaving the keyboard where it is. With one, the
    // window stays where the window manager keeps it, and the user's choice of the front
    // window holds.
    if (m_bAbovePlayer && !m_bWindowManager) raise();
    LookForPlayerWindow();
    if (status == kBackupProgress) {
        m_pProgress->setValue(static_cast<int>(percent));
        return;
    }
    m_nLastStatus = status;
    m_statuses.push_back(status);
    m_pStatus->setText(StatusTextOf(status));
    if (status == kBackupFinished)
        m_pNote->setText(DiscText(m_state->disc.load()));
    else
        m_pNote->setText(keptFile ? KeptFileText(m_job.file) : QString());
    if (status != kBackupWritingDisc) m_pCancel->setText("Exit");
    if (status == kBackupFinished) {
        // A player that was told the whole download is in the file plays it already.
        m_pPlay->setEnabled(true);
        m_pPlay->setVisible(!m_state->playerPlays.load());
    }
    show();
    // The end is to be read and answered: the window comes to the front with the keyboard
    // when the keyboard is with this program or its player; another program keeps it, and
    // the window asks for the user's attention. Before the end (while the disc is written)
    // the keyboard stays with whoever has it.
    if (status != kBackupWritingDisc) {
        if (KeyboardInReach()) {
            raise();
            activateWindow();
        } else {
            QApplication::alert(this);
        }
    }
}

void CDownloadProgressDlg::setVisible(bool visible) {
    // It opens beside the player's window when the window manager shows it by now.
    if (visible && !m_bShown) LookForPlayerWindow();
    QDialog::setVisible(visible);
    if (!visible || !isVisible()) return;
    const bool opened = !m_bShown;
    m_bShown = true;
    // Its window is on the screen once it is exposed: placed by then.
    if (opened && windowHandle() != nullptr) windowHandle()->installEventFilter(this);
    if (m_playerWindow == 0) return;
    // A show writes the window's ties as Qt has them: the one to the player is made anew.
    m_tie.Tie(this, m_playerWindow);
    // A player that was shown already stays behind the sheet otherwise: it comes to the
    // front, with this window above it, and the keyboard stays where it is.
    if (opened) ormidon::RaiseWithoutActivating(m_playerWindow);
}

bool CDownloadProgressDlg::KeyboardInReach() const {
    return OtherProgramsKeyboard(FollowingLink()->dw_BackupPlayerProcessId.load()) == 0;
}

void CDownloadProgressDlg::PlaceBesidePlayer() {
    const std::optional<ormidon::WindowFrame> player = ormidon::FrameOfWindow(m_playerWindow);
    if (!player) return;
    const QScreen* screen = QGuiApplication::screenAt(player->frame.center());
    if (screen == nullptr) screen = this->screen();
    if (screen == nullptr) return;
    // Once shown, the window's own frame; before, the window manager frames it as it frames
    // the player's.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const QMargins borders =
        m_bShown && frame != client
            ? QMargins(client.left() - frame.left(), client.top() - frame.top(),
                       frame.right() - client.right(), frame.bottom() - client.bottom())
            : player->borders;
    const QPoint place =
        ormidon::PlaceBeside(size().grownBy(borders), player->frame, screen->availableGeometry());
    // Asked as the window's own place inside its frame: a window manager takes that alike
    // before and after the window is on the screen.
    const QPoint inside = place + QPoint(borders.left(), borders.top());
    if (inside == client.topLeft()) return;
    // The move that comes of it is the program's, not the user's.
    m_askedAt = inside;
    if (m_bShown) m_bPlacing = true;
    setGeometry(QRect(inside, size()));
}

void CDownloadProgressDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Opening takes the keyboard: without a window manager nothing gives it to a new window.
    // Asked once the window is on the screen, after the display's own doing, and only while
    // the keyboard is with this program or its player: on a busy computer the user may have
    // gone to another program by then.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isVisible() || !KeyboardInReach()) return;
            raise();
            activateWindow();
        },
        Qt::QueuedConnection);
}

bool CDownloadProgressDlg::Finished() const { return m_state->finished.load(); }
bool CDownloadProgressDlg::FileMade() const { return m_state->fileMade.load(); }

void CDownloadProgressDlg::StopWorker() {
    m_thread.RequestStop();
    if (m_thread.Join(m_state->inDrive.load() ? kDriveJoinBoundMs : kJoinBoundMs)) return;
    // Still inside the drive: the keeper joins it once the drive lets go, so the window
    // closes now. It reaches the window only through the shared state.
    KeepDiscWorker(std::move(m_thread));
    m_bWorkerKept = true;
}

void CDownloadProgressDlg::reject() {
    // Esc and the window's close button end the download as Cancel does.
    OnCancel();
}

void CDownloadProgressDlg::OnCancel() {
    const bool unfinished = !m_state->finished.load();
    if (!unfinished && m_pDiscWriter != nullptr) {
        // A disc may be being written: the burn ends on the abort and the bar with it.
        m_pDiscWriter->Abort();
        PostProgressCommand(PROGRESS_END);
    }
    // Cancelled while the download ran: the page then tells what the file kept.
    m_bCancelled = unfinished && m_nLastStatus < 0;
    // The worker ends on the stop and, when the device was left sending, tells it.
    StopWorker();
    done(kResultClosed);
}

void CDownloadProgressDlg::OnPlay() {
    StopWorker();
    done(kResultPlay);
}

// The player's window in the order of the windows. ------------------------------------------

namespace {

// A player's window that the window manager shows only once the download window has closed
// comes up over the sheet, without the keyboard: the user started the download to see it.
// While another program has the keyboard, nothing comes over its windows: the player's window
// comes up once the user is back in this program or the player. It waits with the sheet, and
// ends when that is done, when the player goes or when a new download window looks for it.
class LatePlayerRaise final : public QObject {
  public:
    static constexpr const char* kName = "LatePlayerRaise";

    LatePlayerRaise(QWidget* sheet, ormidon::WindowListWatch* watch, uint64_t player, int64_t pid)
        : QObject(sheet), m_sheet(sheet), m_player(player), m_pid(pid) {
        setObjectName(kName);
        watch->setParent(this);
        connect(watch, &ormidon::WindowListWatch::Changed, this, &LatePlayerRaise::Look);
        Look();
    }
    // Those that wait with `sheet` end.
    static void EndAt(QWidget* sheet) {
        if (sheet == nullptr) return;
        for (QObject* late : sheet->findChildren<QObject*>(kName, Qt::FindDirectChildrenOnly))
            static_cast<LatePlayerRaise*>(late)->End();
    }

    void End() {
        m_done = true;
        deleteLater();
    }

  private:
    void Look() {
        if (m_done) return;
        ormidon::PlayerLink* link = FollowingLink();
        if (link->PlayerConnected() && link->h_BackupPlayerWnd.load() == m_player &&
            link->dw_BackupPlayerProcessId.load() == m_pid) {
            if (!ormidon::IsShownWindowOf(m_player, m_pid)) return;
            const uint64_t sheet = m_sheet->isVisible() ? m_sheet->winId() : 0;
            const uint64_t other = OtherProgramsKeyboard(m_pid);
            if (other != 0 && OverTheSheet(other, sheet)) {
                // Asked again only once the window with the keyboard or the stacking changed:
                // a window manager that cannot stack the player under it is not asked at each
                // change of its own.
                if (m_asked.MayAsk(other) && KeepUnder({m_player}, other)) m_asked.Asked(other);
                return;
            }
            // Just above the sheet: a window of another program that has the keyboard beneath
            // the sheet stays covered by the sheet only.
            if (sheet != 0 && !ormidon::StackedInOrder({sheet, m_player}))
                ormidon::RaiseWithoutActivating(m_player, sheet);
        }
        End();
    }

    QWidget* m_sheet;
    uint64_t m_player;
    int64_t m_pid;
    // What was asked of the window manager to keep the player under another program's window.
    ormidon::StackingRequests m_asked;
    bool m_done = false;
};

}  // namespace

void CDownloadProgressDlg::WatchForPlayerWindow() {
    if (!m_bAbovePlayer || !m_bWindowManager) return;
    // This window looks for the player's window from now on.
    LatePlayerRaise::EndAt(parentWidget() != nullptr ? parentWidget()->window() : nullptr);
    if (m_pWatch == nullptr) {
        m_pWatch = new ormidon::WindowListWatch(this);
        connect(m_pWatch, &ormidon::WindowListWatch::Changed, this,
                &CDownloadProgressDlg::LookForPlayerWindow);
    }
    LookForPlayerWindow();
}

void CDownloadProgressDlg::LookForPlayerWindow() {
    if (!m_bAbovePlayer || !m_bWindowManager || m_bPlayerGone) return;
    SettleOnceShown();
    ormidon::PlayerLink* link = FollowingLink();
    const int64_t pid = link->dw_BackupPlayerProcessId.load();
    // A player that went follows nothing, and a window of the player's that went may give
    // its id to another program's window: the window is one of this program's again.
    if (!link->PlayerConnected() ||
        (m_playerWindow != 0 && !ormidon::IsManagedWindowOf(m_playerWindow, pid))) {
        ForgetPlayerWindow();
        return;
    }
    if (m_playerWindow != 0) {
        KeepBesidePlayer();
        if (m_bOrderWaits && m_bShown && isVisible()) BringPlayerUnderWindow();
        return;
    }
    const uint64_t player = link->h_BackupPlayerWnd.load();
    // The player says HELLO once its window is made; the window manager shows it later, and
    // places it first: until it is shown, where it is does not hold.
    if (m_pWatch != nullptr) m_pWatch->Watch(player);
    if (!ormidon::IsShownWindowOf(player, pid)) return;
    m_playerWindow = player;
    OnPlayerWindowFound();
}

void CDownloadProgressDlg::OnPlayerWindowFound() {
    if (!m_bUserMoved) PlaceBesidePlayer();
    // Before the show, the show does the rest.
    if (!m_bShown || !isVisible()) return;
    m_tie.Tie(this, m_playerWindow);
    BringPlayerUnderWindow();
}

void CDownloadProgressDlg::KeepBesidePlayer() {
    // Where it was asked to be: placed, whether or not a move told of it.
    if (m_bPlacing && geometry().topLeft() == m_askedAt) m_bPlacing = false;
    // The player's window may still be placed, or be moved or grown, after it was found:
    // the window goes beside it again while the user has not moved it and the frames, as the
    // window manager has them, overlap.
    if (m_bUserMoved || m_bPlacing || !isVisible()) return;
    const std::optional<ormidon::WindowFrame> player = ormidon::FrameOfWindow(m_playerWindow);
    const std::optional<ormidon::WindowFrame> self =
        ormidon::FrameOfWindow(static_cast<uint64_t>(winId()));
    if (player && self && player->frame.intersects(self->frame)) PlaceBesidePlayer();
}

void CDownloadProgressDlg::BringPlayerUnderWindow() {
    // While the keyboard is with another program's window over the sheet, nothing comes over
    // it: the order is made once the user is back in this program or the player (the watch
    // tells when the keyboard moves). A window beneath the sheet is covered by the sheet
    // already: the order is made just above the sheet, and the keyboard stays there. Either
    // is asked again only once the window with the keyboard or the stacking changed (a window
    // mapped or tied since may undo it), so that a window manager that cannot stack as asked
    // is not asked at each change of its own. With this program or the player, the raise goes
    // out even when the order holds by now: the window manager may still have a raise of this
    // window as the sheet's before it, which would bring the sheet up over the player.
    const uint64_t other = OtherProgramsKeyboard(FollowingLink()->dw_BackupPlayerProcessId.load());
    m_bOrderWaits = other != 0;
    if (m_bOrderWaits) {
        const auto self = static_cast<uint64_t>(winId());
        const QWidget* sheet = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
        const uint64_t sheetWindow = sheet != nullptr && sheet->isVisible() ? sheet->winId() : 0;
        if (OverTheSheet(other, sheetWindow)) {
            if (m_orderAsked.MayAsk(other) && KeepUnder({m_playerWindow, self}, other))
                m_orderAsked.Asked(other);
        } else if (sheetWindow != 0 && m_orderAsked.MayAsk(other) &&
                   !ormidon::StackedInOrder({sheetWindow, m_playerWindow, self})) {
            // Each just above the one beneath it, in order whether or not the window manager
            // restacks by a sibling.
            if (ormidon::RaiseWithoutActivating(m_playerWindow, sheetWindow) &&
                ormidon::RaiseWithoutActivating(self, m_playerWindow))
                m_orderAsked.Asked(other);
        }
        return;
    }
    m_orderAsked.Forget();
    // The player's window to the front without the keyboard (a pager's request), then this
    // window over it: a raise of this program's own window, which a window manager that
    // ignores a pager's restacking takes too, and which brings up the player's window that
    // it is tied to with it.
    ormidon::RaiseWithoutActivating(m_playerWindow);
    raise();
}

void CDownloadProgressDlg::ForgetPlayerWindow() {
    m_bPlayerGone = true;
    m_playerWindow = 0;
    StopWatching();
    m_tie.Release();
}

void CDownloadProgressDlg::StopWatching() {
    if (m_pWatch == nullptr) return;
    // It may be telling of a change right now.
    disconnect(m_pWatch, nullptr, this, nullptr);
    m_pWatch->deleteLater();
    m_pWatch = nullptr;
}

void CDownloadProgressDlg::done(int result) {
    ormidon::PlayerLink* link = FollowingLink();
    const int64_t pid = link->dw_BackupPlayerProcessId.load();
    // The window the user sees beneath this one gets the keyboard that this one had: the
    // player's window, when it stands there; otherwise the window manager hands it back.
    bool toPlayer = false;
    if (m_playerWindow != 0 && m_bWindowManager && isVisible() && link->PlayerConnected() &&
        ormidon::IsManagedWindowOf(m_playerWindow, pid)) {
        const auto self = static_cast<uint64_t>(winId());
        const std::optional<ormidon::KeyboardHolder> holder = ormidon::KeyboardHolderNow();
        toPlayer =
            holder && holder->window == self && ormidon::WindowBeneath(self) == m_playerWindow;
    }
    // The player's window that is still looked for, or whose order waits for the user, is
    // looked after with the sheet.
    QWidget* sheet = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    if (m_pWatch != nullptr && (m_playerWindow == 0 || m_bOrderWaits) && sheet != nullptr &&
        link->PlayerConnected()) {
        disconnect(m_pWatch, nullptr, this, nullptr);
        new LatePlayerRaise(sheet, m_pWatch, link->h_BackupPlayerWnd.load(), pid);
        m_pWatch = nullptr;
    }
    StopWatching();
    // Still tied as it goes: a window manager hands the keyboard back to the window it
    // belongs to, the player's.
    QDialog::done(result);
    m_tie.Release();
    if (toPlayer) ormidon::GiveKeyboardTo(m_playerWindow);
}

void CDownloadProgressDlg::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // The window's own place, not its frame's: the frame's borders become known whenever the
    // window manager tells them, which moves no window.
    const QPoint at = geometry().topLeft();
    // Until the window manager placed the opened window, its moves are its placement; after,
    // a move that the program did not ask for is the user's.
    SettleOnceShown();
    if (!m_bSettled) {
        m_placedAt = at;
        m_bPlacing = false;
        return;
    }
    if (m_bPlacing) {
        // The program's move, as Qt tells it at once (where it was asked for), or where the
        // window manager put it instead: either way it is placed.
        m_bPlacing = false;
        m_placedAt = at;
        return;
    }
    if (at == m_placedAt) return;
    m_bUserMoved = true;
}

void CDownloadProgressDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_bShown && !m_bSettled) {
        m_bSettled = true;
        m_placedAt = geometry().topLeft();
    }
}

bool CDownloadProgressDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose) SettleOnceShown();
    return QDialog::eventFilter(watched, event);
}

void CDownloadProgressDlg::SettleOnceShown() {
    if (m_bSettled || !m_bShown || !isVisible()) return;
    // A window manager places and frames a window before it shows it; the program's view of
    // the window may still wait for some of its moves.
    const auto self = static_cast<uint64_t>(winId());
    if (!ormidon::IsShownWindowOf(self, static_cast<int64_t>(::getpid()))) return;
    const std::optional<ormidon::WindowFrame> shown = ormidon::FrameOfWindow(self);
    if (!shown) return;
    // On a scaled screen the two may differ by a pixel's part.
    const QPoint apart =
        shown->frame.marginsRemoved(shown->borders).topLeft() - geometry().topLeft();
    if (std::abs(apart.x()) > 1 || std::abs(apart.y()) > 1) return;
    m_bSettled = true;
    m_placedAt = geometry().topLeft();
}
