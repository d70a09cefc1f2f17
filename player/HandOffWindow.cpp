#include "HandOffWindow.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "PlayerWindow.h"
#include "WindowPlacement.h"
#include "platform/PlayerLink.h"
#include "platform/window/OpeningRule.h"
#include "platform/window/UserActs.h"

namespace {

// The growing file is read at most this often while notices come.
constexpr int kRefreshMs = 250;
// How long a window whose link is open waits for the program's answer to its HELLO before it
// shows: the program answers at once.
constexpr int kOpenBoundMs = 3000;

}  // namespace

HandOffWindow::HandOffWindow(const std::string& file, QWidget* parent)
    : QWidget(parent), m_file(file) {
    setWindowTitle("Tamburo - Dynamic Download");
    m_pFile = new QLabel(this);
    m_pFile->setWordWrap(true);
    m_pMessage = new QLabel(this);
    m_pMessage->setWordWrap(true);
    m_pBytes = new QLabel(this);
    m_pPlayer = new PlayerWindow(this);
    m_pRefresh = new QTimer(this);
    m_pRefresh->setSingleShot(true);
    m_pRefresh->setInterval(kRefreshMs);
    connect(m_pRefresh, &QTimer::timeout, this, [this] {
        Refresh();
        UpdateTexts();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pFile);
    layout->addWidget(m_pMessage);
    layout->addWidget(m_pBytes);
    layout->addWidget(m_pPlayer, 1);
    resize(560, 480);
    m_pActivate = new ActivateWhenShown(this);
    // Under a window manager, a window whose link is open shows once the program answered its
    // HELLO or dropped it; a program that does neither for this long does not hold it.
    m_pOpenBound = new QTimer(this);
    m_pOpenBound->setSingleShot(true);
    m_pOpenBound->setInterval(kOpenBoundMs);
    connect(m_pOpenBound, &QTimer::timeout, this, [this] { OpenIfAsked(); });
    UpdateTexts();
}

HandOffWindow::~HandOffWindow() { CloseLink(); }

bool HandOffWindow::Connect(const std::filesystem::path& link) {
    if (link.empty()) return false;
    // The id is this window's own (never 0), made now if the window is not shown yet: the
    // downloading program keeps its download window above this one only, once the window
    // manager lists it, and the id names this player in its acknowledgements.
    m_id = static_cast<uint64_t>(winId());
    m_fd = ormidon::ConnectPlayerLink(link, m_id);
    if (m_fd < 0) {
        OnItsOwn();
        UpdateTexts();
        return false;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    UpdateTexts();
    return true;
}

void HandOffWindow::LeaveOrderToWindowManager() {
    // Shown with a user time of 0, which window managers read as "do not focus on map".
    setAttribute(Qt::WA_ShowWithoutActivating);
    delete m_pActivate;
    m_pActivate = nullptr;
    m_placed = true;
}

void HandOffWindow::Open() {
    // The program's answer to the HELLO (its first frame, or the link's close) says how the
    // window opens: in the program's order, or on its own with the user's time.
    if (m_pActivate == nullptr && m_fd >= 0 && !m_answered) {
        m_openAsked = true;
        m_pOpenBound->start();
        return;
    }
    m_openAsked = true;
    OpenIfAsked();
}

void HandOffWindow::OpenIfAsked() {
    if (!std::exchange(m_openAsked, false)) return;
    m_pOpenBound->stop();
    // While the user is away as it is mapped, it opens minimised and comes up once the user is
    // back (the rule of every opening window).
    show();
}

void HandOffWindow::WatchForTheUser() {
    if (m_pUserWatch != nullptr) return;
    m_pUserWatch = new ormidon::WindowListWatch(this);
    connect(m_pUserWatch, &ormidon::WindowListWatch::Changed, this, [this](int what) {
        if ((what & ormidon::WindowListWatch::kActiveWindow) != 0) ComeBackIfUserIsBack();
    });
    // The user's acts tell when the user is back.
    if (ormidon::UserActs* acts = ormidon::UserActs::Instance())
        connect(acts, &ormidon::UserActs::Changed, m_pUserWatch,
                [this] { ComeBackIfUserIsBack(); });
}

void HandOffWindow::ComeBackIfUserIsBack() {
    // The user brought it up (from a task bar or a window list).
    if (!isMinimized()) {
        StopWatchingForTheUser();
        return;
    }
    if (KeyboardElsewhere()) return;
    StopWatchingForTheUser();
    ShowAgain();
}

void HandOffWindow::StopWatchingForTheUser() {
    if (m_pUserWatch == nullptr) return;
    // It may be telling of a change right now.
    disconnect(m_pUserWatch, nullptr, this, nullptr);
    m_pUserWatch->deleteLater();
    m_pUserWatch = nullptr;
}

void HandOffWindow::CloseLink() {
    if (m_notifier != nullptr) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void HandOffWindow::OnReadable() {
    char buffer[4096];
    const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
    if (got <= 0 || !m_reader.Feed(buffer, static_cast<std::size_t>(got),
                                   [this](const ormidon::LinkFrame& frame) { OnFrame(frame); })) {
        CloseLink();
        // Nothing more will be announced: what the file holds is all there is to show.
        if (!m_ended) StopFollowing();
        // Closed before any download: the program did not take this player on.
        if (!m_downloadSeen) OnItsOwn();
    }
    m_answered = true;
    OpenIfAsked();
    UpdateTexts();
}

void HandOffWindow::OnFrame(const ormidon::LinkFrame& frame) {
    // The program took this player on: it opens in the program's order.
    m_answered = true;
    OpenIfAsked();
    switch (frame.message) {
        case ormidon::kLinkCopyData:
            if (frame.lParam == ormidon::COPYDATA_BACKUP_MUTEX)
                m_mutexName = ormidon::TextOfPadded(frame.data, ormidon::kBackupMutexBytes);
            else if (frame.lParam == ormidon::COPYDATA_BACKUP_PATH) {
                m_file = ormidon::TextOfPadded(frame.data, ormidon::kBackupPathBytes);
                // The user started a download to see it.
                ShowAgain();
            }
            break;
        case ormidon::WM_DOWNLOADSTART:
            m_downloadSeen = true;
            ShowAgain();
            m_bytes = 0;
            m_recordFile = false;
            m_pRefresh->stop();
            m_ended = false;
            m_complete = false;
            m_failure = 0;
            m_fileBytes = 0;
            if (!ormidon::WriteLinkFrame(m_fd, {ormidon::WM_PLAYERACK, 0, m_id, {}})) CloseLink();
            break;
        case ormidon::WM_DOWNLOADDATA:
            // Counted saturating: the announcements come from outside.
            m_bytes = frame.lParam > UINT64_MAX - m_bytes ? UINT64_MAX : m_bytes + frame.lParam;
            if (!m_pRefresh->isActive()) m_pRefresh->start();
            break;
        case ormidon::WM_DOWNLOADEND:
            End(frame.wParam == 0, 0);
            break;
        case ormidon::WM_DOWNLOADSTOP:
            End(false, frame.lParam);
            break;
        default:
            break;
    }
}

QString HandOffWindow::MessageText() const { return m_pMessage->text(); }
QString HandOffWindow::BytesText() const { return m_pBytes->text(); }

void HandOffWindow::End(bool complete, uint64_t failure) {
    m_ended = true;
    m_complete = complete;
    m_failure = failure;
    StopFollowing();
    std::error_code error;
    const uintmax_t size = m_file.empty() ? 0 : std::filesystem::file_size(m_file, error);
    m_fileBytes = error ? 0 : static_cast<uint64_t>(size);
}

void HandOffWindow::StopFollowing() {
    m_pRefresh->stop();
    Refresh();
    m_pPlayer->EndFollow();
}

void HandOffWindow::Refresh() {
    if (m_file.empty()) return;
    m_recordFile = m_pPlayer->Follow(m_file);
}

void HandOffWindow::OnItsOwn() {
    // Under a window manager only (without one, it takes the keyboard at each show); once shown
    // in the program's order, it stays where the user has it, and asks for nothing.
    if (m_downloadSeen || m_pActivate != nullptr || m_onItsOwn || isVisible()) return;
    m_onItsOwn = true;
    m_placed = false;  // it opens centred, as a Tamburo on its own
    // Shown as a Tamburo on its own, with the time of the user's act that opened it: the
    // window manager gives it the keyboard unless the user went elsewhere since; while the
    // user is away as it opens, it waits minimised for the user (the rule of every window).
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    // Qt keeps the mark on its window once it was made with it.
    if (QWindow* window = windowHandle()) window->setProperty("_q_showWithoutActivating", false);
}

void HandOffWindow::ShowAgain() {
    // A window that waits for the user comes back by the rule of every window.
    if (!isMinimized() || ormidon::WaitsForTheUser(this)) return;
    QWindow* window = windowHandle();
    // A window manager may give the keyboard to a window that it shows again at the window's
    // own request: the window takes none until it is on the screen again.
    if (m_pActivate == nullptr && window != nullptr && !window->isExposed() && !m_keyboardRefused) {
        window->setFlag(Qt::WindowDoesNotAcceptFocus, true);
        window->installEventFilter(this);
        m_keyboardRefused = true;
    }
    // Not over a program the user is in: it comes up once the user is back. Read right before
    // the window comes up.
    if (KeyboardElsewhere()) {
        WatchForTheUser();
        return;
    }
    StopWatchingForTheUser();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
}

bool HandOffWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* window = qobject_cast<QWindow*>(watched);
    if (m_keyboardRefused && window != nullptr && window == windowHandle() &&
        event->type() == QEvent::Expose && window->isExposed()) {
        window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        window->removeEventFilter(this);
        m_keyboardRefused = false;
    }
    return QWidget::eventFilter(watched, event);
}

void HandOffWindow::keyPressEvent(QKeyEvent* event) {
    if (IsCloseKey(event)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HandOffWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A move shows a minimised window again (Qt maps it): one that opened minimised is
    // centred once it is up.
    if (!m_placed && !isMinimized()) {
        CentreOnScreen(this);
        m_placed = true;
    }
}

void HandOffWindow::UpdateTexts() {
    m_pFile->setText(QString::fromStdString(m_file));
    const std::string name = std::filesystem::path(m_file).filename().string();
    setWindowTitle(
        name.empty()
            ? QString("Tamburo - Dynamic Download")
            : QString("Tamburo - Dynamic Download - %1").arg(QString::fromStdString(name)));
    const bool unlinked = m_fd < 0;
    if (m_recordFile) {
        if (!m_ended && unlinked)
            m_pMessage->setText("No more is announced: Play shows the frames the file holds.");
        else if (!m_ended)
            m_pMessage->setText("The download's newest picture is shown as it arrives.");
        else if (m_complete)
            m_pMessage->setText("The download is whole: Play shows its frames.");
        else if (m_failure != 0)
            m_pMessage->setText("The download failed: Play shows the frames it kept.");
        else
            m_pMessage->setText("The download ended early: Play shows the frames it kept.");
    } else if (m_ended) {
        m_pMessage->setText("This is not a record file: this player shows record files only.");
    } else if (unlinked) {
        m_pMessage->setText("No more is announced.");
    } else {
        m_pMessage->setText("The download is followed until it ends.");
    }
    if (m_ended) {
        m_pBytes->setText(m_complete
                              ? QString("Download complete: %1 bytes").arg(m_fileBytes)
                              : QString("Download ended early: %1 bytes kept").arg(m_fileBytes));
    } else {
        QString bytes = QString("%1 bytes received").arg(m_bytes);
        if (unlinked)
            bytes += "; the downloading program is not connected, so no more bytes are announced.";
        m_pBytes->setText(bytes);
    }
}
