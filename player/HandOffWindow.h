#pragma once
// The playback program's side of a Dynamic Download: started with a download's path and
// "DYNAMICLOAD=1", it connects to the link named in ORMIDON_PLAYER_LINK as soon as its window
// is made (before it is shown: a window that is not on the screen yet, on another workspace
// or iconified, still follows the download) and says HELLO with the window's id,
// acknowledges each download (START) with its default buffer size, counts the bytes the
// notices announce and shows them. The growing file is read as the notices come (a few
// times a second at most, and at the end; only what was added each time) and its newest
// picture shown; once the download ended its frames play like any record file's, and the
// window says whether it is complete or ended early, with the bytes the file holds. A
// download that is not a record file is said to be so at its end; the link is still served,
// so a download never waits for a player that cannot show it. The title follows the file's
// name; Esc, Ctrl+W, Ctrl+Q and Close close the window. Without a window manager it opens
// raised and active. Under one, the order of the windows is left to the window manager and the
// downloading program, and the window shows once the program answered its HELLO: taken on, it
// opens without the keyboard, in the program's order; when its link cannot be made, or closes
// before any download began (the program gave up on a late HELLO), it opens as a Tamburo
// started on its own does, with the time of the user's act that opened it, by which the window
// manager gives it the keyboard or not. It asks for none itself. A window that opens while the
// user is away opens minimised (the rule of every window, platform/window/OpeningRule.h) and
// comes up once the user is back in the downloading program or this player. A minimised window
// that the program gives a new download is shown again, without the keyboard: the program puts
// it in its order; while the user is away, once the user is back. Whether the user is away is
// the user's acts' to say (platform/window/UserActs.h): the downloading program's windows are
// this player's partner's, and each learns from the other what it saw.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/PlayerLinkFrame.h"
#include "platform/window/UserActs.h"
#include "platform/window/WindowListWatch.h"
#include "platform/window/WindowManager.h"

class ActivateWhenShown;
class PlayerWindow;
class QLabel;
class QSocketNotifier;
class QTimer;

class HandOffWindow : public QWidget {
    Q_OBJECT
  public:
    explicit HandOffWindow(const std::string& file, QWidget* parent = nullptr);
    ~HandOffWindow() override;

    // Connects to the link and says HELLO with this window's id, which it makes when the
    // window has none yet; false when there is no link (the window is then on its own).
    bool Connect(const std::filesystem::path& link);
    // Under a window manager, before the show: the window opens where the window manager
    // places it and does not take the keyboard by itself; the downloading program puts it in
    // its order of windows whenever it shows, and a click gives it the keyboard.
    void LeaveOrderToWindowManager();
    // Shows the window; left to the window manager with its link open, once the program
    // answered the HELLO (or did not within a bound). While the user is away it opens
    // minimised, asking for nothing, and comes up once the user is back in the downloading
    // program or this player.
    void Open();
    // The downloading program's process (from the hand-off), whose windows the keyboard may be
    // taken from; 0: unknown.
    void SetDownloadingProgram(int64_t pid) { m_program = pid; }
    // Whether the user is away, read from the user's acts by default (tests give their own).
    using AwayReader = std::function<bool()>;
    void ReadAwayWith(AwayReader reader) { m_readAway = std::move(reader); }
    // No downloading program puts it in order: it opened, or opens, on its own.
    bool OnItsOwnWindow() const { return m_onItsOwn; }

    const std::string& File() const { return m_file; }
    const std::string& MutexName() const { return m_mutexName; }
    uint64_t BytesReceived() const { return m_bytes; }
    bool Ended() const { return m_ended; }
    bool LinkOpen() const { return m_fd >= 0; }
    QString MessageText() const;
    QString BytesText() const;
    // The player showing the growing file.
    PlayerWindow* Player() const { return m_pPlayer; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void OnReadable();
    void OnFrame(const ormidon::LinkFrame& frame);
    void CloseLink();
    void UpdateTexts();
    // Reads the file once more and stops following it.
    void StopFollowing();
    // Reads what the file holds by now.
    void Refresh();
    // The download ended (or is no longer announced): the file is read a last time.
    void End(bool complete, uint64_t failure);
    // No downloading program orders this window: one that is still to show opens as a
    // Tamburo started on its own, centred and with the user's time. A shown one stays where
    // the user has it.
    void OnItsOwn();
    // Shows the window once Open asked for it.
    void OpenIfAsked();
    // A minimised window is shown again, with the keyboard left where it is; while the user is
    // away, once the user is back in the downloading program or this one.
    void ShowAgain();
    // Minimised while the user is away: shown again once the user is back; watched until
    // then, or until the user brings it up.
    void WatchForTheUser();
    void ComeBackIfUserIsBack();
    void StopWatchingForTheUser();
    // True while the user is away: the user's last act elsewhere came after the last act in
    // this player's windows or the downloading program's.
    bool KeyboardElsewhere() const { return m_readAway(); }

    std::string m_file;
    std::string m_mutexName;
    uint64_t m_id = 0;
    uint64_t m_bytes = 0;
    bool m_ended = false;
    bool m_complete = false;
    // The failure a stop notice named; 0 when none.
    uint64_t m_failure = 0;
    // What the file held at the end.
    uint64_t m_fileBytes = 0;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    ormidon::LinkFrameReader m_reader;
    QLabel* m_pFile;
    QLabel* m_pMessage;
    QLabel* m_pBytes;
    PlayerWindow* m_pPlayer;
    QTimer* m_pRefresh;
    bool m_recordFile = false;
    bool m_placed = false;
    // A download began over the link.
    bool m_downloadSeen = false;
    // The program answered the HELLO, or the link closed.
    bool m_answered = false;
    // Open was asked for, and the window waits for the program's answer.
    bool m_openAsked = false;
    QTimer* m_pOpenBound;
    // Shown again from minimised: the window takes no keyboard until it is on the screen.
    bool m_keyboardRefused = false;
    ActivateWhenShown* m_pActivate;
    int64_t m_program = 0;
    AwayReader m_readAway = [] { return ormidon::UserIsAway(); };
    // On its own: opened with the user's time, as a Tamburo started on its own.
    bool m_onItsOwn = false;
    // Minimised while the user is away: tells when the keyboard changes hands, until the
    // window is shown again.
    ormidon::WindowListWatch* m_pUserWatch = nullptr;
};
