#pragma once
// PlayerWindowOrder: the order of a network backup's windows for the user, on the window
// thread. During a Dynamic Download under a window manager it is one order, whichever process
// shows first and whatever the user does next: the settings sheet, the player's window just
// above it, the download window just above the player's and beside it. Every change comes in
// through Update: the window manager's list, stacking or active window, the player's link,
// the download window's show, moves and status reports. Each works out from the states below
// what is wanted and asks the window manager only for what differs: at a change that leaves
// the order undone, a few times at most for one window with the keyboard. Whether the user is
// away is the user's acts' to say (platform/window/UserActs.h), read again right before each
// request; which window of this program or the player's the user is in, where the keyboard
// is. While the user is away nothing is asked for these windows at all, no stacking, tie or
// place, but the attention mark at an end.
//
// The player's window:
//
//              shown                            the user is away
//   Looking ─────────▶ InOrder ◀─────────────────────────────────────────────────▶ Waiting
//      │                 │  ▲     the user is back (the sheet, the window, the player)  │
//      │      minimised  ▼  │ shown again                                                │
//      │   or withdrawn  Minimised ◀─────────────────────────────────────────────────────┘
//      │                 │
//      └─────────────────┴─────── the player, its link or its window went ──────────▶ Gone
//
//   Looking    not shown yet: nothing is asked; the download window is the sheet's.
//   InOrder    the download window is tied to the player's (kept above it, and above nothing
//              else of another program's); the two stand just above the sheet, or, with the
//              user in either of them, where the user is, the player's right beneath the
//              download window; a click on the sheet or the main window gives the keyboard to
//              the download window, and through the main window the sheet comes up just above
//              it, the two over it.
//   Waiting    nothing is asked: the window manager keeps the windows the user left where the
//              user left them; the order is made once the user is back.
//   Minimised  the download window is the sheet's again and stands over it, with the keyboard
//              when this program has it.
//   Gone       the download window is the sheet's again; nothing more is asked.
//
// The download window's place beside the player's:
//
//   Unsettled ──shown by the window manager──▶ Placed ──a move not asked for──▶ MovedByUser
//       │                                       │  ▲
//       │ the program's move      the program's │  │ the window manager answered: where
//       │ once shown                       move ▼  │ asked, where it was, or elsewhere
//       └────────────────────────────────────▶ Placing
//
//   The place is the display's (where the window manager shows the window), never Qt's view,
//   which may keep a place asked for that the window manager refused. The answer to a move is
//   the display's view once the window manager took the request. A window that the display
//   shows elsewhere than the window manager last said (Qt's view) as it is placed is on its
//   way there (an animation of its coming back from minimised): the window manager's move
//   there is no move of the user's. The program asks once for each place of the player's
//   window: a window manager that refuses or adjusts the move is not asked again until the
//   player's window moves. A window that stands where it was asked to go goes along when the
//   player's window moves (its frame may have been one on the way).
//
// Without a window manager every report brings the download window back over the player's
// windows, which come over it as they open, and the download window takes the keyboard when it
// opens. Under one, the window manager gives it the keyboard from its user time as it maps it.
// At the end it takes the keyboard while the user is here; while the user is away it asks for
// the user's attention instead.
//
// A download window (with a player or without) that opens while the user is away opens by the
// rule of every window (platform/window/OpeningRule.h): minimised, tied to no window, until
// the user is back. It is neither moved nor sized meanwhile (Qt maps a minimised window that
// it moves), and the order is made once it came back. Whenever the user acts in the player's
// window, the sheet or the main window while the download window is minimised (a window
// manager minimises it with the player's, and may show only the player's again), it comes up:
// over the player's window, or with the keyboard through the sheet or the main window.
//
// Once the download window closed, the order looks after a player's window that is still to
// show, or whose order waits for the user, with the sheet: it comes up just above the sheet,
// without the keyboard, once it shows and the user is here. Exit over the player's window
// gives it the keyboard; when that window goes with the user in it, the keyboard goes back to
// the sheet by the rule of every window.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <optional>

#include "platform/window/StackingRequests.h"
#include "platform/window/WindowManager.h"

class QWidget;
class QWindow;
namespace ormidon {
class PlayerLink;
class WindowListWatch;
}  // namespace ormidon

class PlayerWindowOrder : public QObject {
    Q_OBJECT
  public:
    enum class PlayerState { Looking, InOrder, Waiting, Minimised, Gone };
    enum class Placement { Unsettled, Placed, Placing, MovedByUser };
    // What changed.
    enum class Cause {
        WindowList,  // the window manager's list, stacking or active window, the player's window
        Opening,     // the download window is about to be shown
        Shown,       // the download window was shown (not at a show of a shown window)
        Moved,       // the download window moved, or the window manager answered a move
        Report,      // a report of the download that is not its end
        End,         // the end of the download, to be read and answered
    };

    // The order of `window`, a download window whose parent's window is the sheet; `link` is the
    // link to the player of a Dynamic Download.
    PlayerWindowOrder(QWidget* window, ormidon::PlayerLink* link);
    ~PlayerWindowOrder() override;

    // The download starts; `player`: a player follows it (it said HELLO). From now on the
    // player's window is looked for; an order of an earlier download window that still looks
    // after the sheet ends.
    void Start(bool player);
    // The one entry of every change.
    void Update(Cause cause);
    // The download window closes: call before it hides, and Closed once it is hidden. The
    // keyboard that the window had goes to the player's window when that stands beneath it.
    void Closing();
    void Closed();

    PlayerState State() const { return m_state; }
    Placement PlacementState() const { return m_placement; }
    bool MovedByUser() const { return m_placement == Placement::MovedByUser; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Where the keyboard is: the top-level window that has it (0: none), and that window when
    // it is another program's (0 when it is this program's, the player's, or none's); and
    // whether the user is away, by the user's acts (platform/window/UserActs.h).
    struct Keyboard {
        uint64_t window = 0;
        uint64_t other = 0;
        bool away = false;
        // The user's last act here was in the player's window.
        bool inPlayer = false;
        // Nothing is asked for this program's windows then.
        bool Away() const { return away; }
    };
    Keyboard ReadKeyboard() const;
    // The player's state as the display has it now.
    PlayerState ReadPlayerState(const Keyboard& keyboard);
    // True while the order may still be asked for with `holder` keeping the keyboard (a new
    // holder gets the whole count again).
    bool AsksLeftFor(uint64_t holder);
    uint64_t SheetWindow() const;
    // The main window (the sheet's owner) when it stands over a window of another program
    // that stands over the sheet; 0 otherwise.
    uint64_t MainWindowOverTheSheet() const;
    // The window manager's list, stacking and active window are watched from now on.
    void WatchTheDisplay();
    uint64_t Self() const;
    // What each state wants.
    void ApplyInOrder(const Keyboard& keyboard);
    void ApplyWaiting(const Keyboard& keyboard);
    void ApplyMinimised(const Keyboard& keyboard);
    void ApplyLate(const Keyboard& keyboard);
    // The player's process, whose windows are no other program's.
    int64_t PlayerProcess() const;
    // True while the download window waits for the user, minimised, since it opened while the
    // user was in another program (the rule of every opening window brings it back).

    // Gives `window` the keyboard unless the user is away by now; false when nothing was
    // asked.
    bool GiveKeyboardIfHere(QWidget* window);
    // True while the view of this change is one the window manager settled since the last
    // request for the stacking: such a request carries no time that the window manager could
    // weigh against a switch of the user's it took meanwhile. Otherwise asks it to settle,
    // and the change that follows decides again.
    bool SettledForARequest();
    // The download window's keyboard at its show and at the end.
    void TakeKeyboardIfInReach(const Keyboard& keyboard, bool attention);
    // Ties the download window to the player's window, or gives it back to the sheet.
    void TieToPlayer();
    void TieToSheet();
    // The placement beside the player's window.
    // `answered`: the display moved or configured the window since the last look.
    void FollowPlacement(bool answered);
    void SettleOnceShown();
    void KeepBesidePlayer();
    void PlaceBesidePlayer();
    // The frame of the window with the live picture (the main window, the sheet's owner), which
    // the download window covers the least of beside the player's; empty when none is shown.
    QRect WatchedFrame() const;
    void Finish();

    QPointer<QWidget> m_window;  // null once it closed
    QPointer<QWidget> m_sheet;
    ormidon::PlayerLink* m_link;
    bool m_bPlayer = false;
    bool m_bWindowManager = false;
    PlayerState m_state = PlayerState::Gone;
    uint64_t m_player = 0;  // the player's window, from its HELLO
    int64_t m_pid = 0;
    bool m_bFound = false;  // the window manager showed the player's window
    ormidon::WindowListWatch* m_pWatch = nullptr;
    bool m_bWatched = false;
    ormidon::WindowTie m_tie;
    // What was asked of the window manager, for which holder of the keyboard and stacking.
    ormidon::StackingRequests m_asked;
    // The order is asked for at each change that leaves it undone, at most this often for one
    // window with the keyboard (ours, the player's or another program's).
    static constexpr int kAsksForOneHolder = 4;
    uint64_t m_orderHolder = 0;
    int m_asksLeft = kAsksForOneHolder;
    // The window of this program that the keyboard was last taken from for the download window.
    uint64_t m_keyboardTakenFrom = 0;
    // The window other than the sheet that the user came back through (the main window), until
    // the user goes elsewhere: it asks for no attention once the order is made.
    uint64_t m_mainWindowLeft = 0;
    bool m_bAttentionCleared = false;
    // The download window asked for the user's attention at its end.
    bool m_bAlerted = false;
    bool m_bShown = false;
    // Shown again while the user's last act here was in the player's window (picked from a
    // window list): a window manager that hands the keyboard to this window as it shows it
    // gives it back to the player's.
    bool m_bShownUnderThePlayersKeyboard = false;
    bool m_bKeyboardToPlayer = false;
    bool m_bKeyboardToSheet = false;
    // A move of either window since the frames were last compared.
    bool m_bMoved = true;
    Placement m_placement = Placement::Unsettled;
    // Where the display showed the window once placed.
    QPoint m_placedAt;
    // The display told of a move or configure of the window (ConfigureNotify, real or not).
    bool m_bAnswered = false;
    // The player's frame that the last placement request was made for, and the place asked.
    std::optional<QRect> m_askedBeside;
    std::optional<QPoint> m_askedAt;
    // Where the window manager said the window goes, while the display showed it elsewhere as
    // it was placed.
    std::optional<QPoint> m_headingFor;
    // The program's own move is under way: Qt tells of it at once.
    bool m_bOwnMove = false;
    bool m_bShownAgain = false;
    bool m_bSettling = false;
    bool m_bViewSettled = false;
};
