#include "backup/PlayerWindowOrder.h"

#include <unistd.h>

#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMargins>
#include <QMetaObject>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "platform/PlayerLink.h"
#include "platform/window/OpeningRule.h"
#include "platform/window/PlaceBeside.h"
#include "platform/window/UserActs.h"
#include "platform/window/Whereabouts.h"
#include "platform/window/WindowListWatch.h"
#include "platform/window/WindowManagerSync.h"

namespace {

// What the order did, for a look at a run: QT_LOGGING_RULES="ormidon.order.debug=true".
Q_LOGGING_CATEGORY(lcOrder, "ormidon.order", QtWarningMsg)

using State = PlayerWindowOrder::PlayerState;
using Placement = PlayerWindowOrder::Placement;

// True when `upper` stands right above `lower` in `stacking` (bottom to top), both listed.
bool RightAbove(const std::vector<uint64_t>& stacking, uint64_t upper, uint64_t lower) {
    const auto low = std::find(stacking.begin(), stacking.end(), lower);
    return low != stacking.end() && low + 1 != stacking.end() && *(low + 1) == upper;
}

// The user's acts, read now (one round trip); none off X11.
ormidon::ActsView ReadActs() {
    ormidon::UserActs* acts = ormidon::UserActs::Instance();
    return acts != nullptr ? acts->Read() : ormidon::ActsView{};
}

bool Close(QPoint a, QPoint b) {
    // On a scaled screen the two views of one place may differ by a pixel's part.
    return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1;
}

// The window's own place inside its frame as the window manager shows it now.
std::optional<QPoint> ShownPlace(uint64_t window) {
    const std::optional<ormidon::WindowFrame> shown = ormidon::FrameOfWindow(window);
    if (!shown) return std::nullopt;
    return shown->frame.marginsRemoved(shown->borders).topLeft();
}

// Where the window manager last said `window` is (Qt takes its word), when the display shows it
// at `shown`, elsewhere: still on its way there, as a window manager animates a window coming
// back from minimised (or Qt keeps a place asked for that was refused). None when they agree.
std::optional<QPoint> HeadingFor(const QWidget* window, QPoint shown) {
    const QPoint told = window->geometry().topLeft();
    return Close(told, shown) ? std::nullopt : std::optional<QPoint>(told);
}

}  // namespace

PlayerWindowOrder::PlayerWindowOrder(QWidget* window, ormidon::PlayerLink* link)
    : QObject(window), m_window(window), m_link(link) {
    QWidget* parent = window->parentWidget();
    m_sheet = parent != nullptr ? parent->window() : nullptr;
    window->installEventFilter(this);
    // A window that opened while the user was in another program is brought up by the rule of
    // every opening window; the order is made from there.
    if (ormidon::OpeningRule* rule = ormidon::OpeningRule::Instance())
        connect(rule, &ormidon::OpeningRule::CameBack, this, [this](QWindow* back) {
            if (m_window != nullptr && back == m_window->windowHandle()) Update(Cause::WindowList);
        });
}

PlayerWindowOrder::~PlayerWindowOrder() { m_tie.Release(); }

void PlayerWindowOrder::Start(bool player) {
    // This order looks after the sheet's windows from now on.
    if (m_sheet != nullptr)
        for (auto* late : m_sheet->findChildren<PlayerWindowOrder*>(Qt::FindDirectChildrenOnly)) {
            // Nothing of the earlier window's is asked for any more: the user is in this
            // download.
            late->Finish();
        }
    m_bPlayer = player;
    m_bWindowManager = ormidon::WindowManagerRuns();
    if (!m_bPlayer || !m_bWindowManager) return;
    m_player = m_link->h_BackupPlayerWnd.load();
    m_pid = m_link->dw_BackupPlayerProcessId.load();
    m_state = State::Looking;
    WatchTheDisplay();
    // It opens beside the player's window when the window manager shows that by now.
    Update(Cause::WindowList);
}

void PlayerWindowOrder::WatchTheDisplay() {
    if (m_pWatch != nullptr) return;
    m_pWatch = new ormidon::WindowListWatch(this);
    connect(m_pWatch, &ormidon::WindowListWatch::Changed, this, [this](int what) {
        // The frames are compared again only after a move (or a map) of either window.
        if ((what &
             (ormidon::WindowListWatch::kWatchedMoved | ormidon::WindowListWatch::kWatchedMapped |
              ormidon::WindowListWatch::kOwnMoved)) != 0)
            m_bMoved = true;
        // The display moved or configured the download window: the window manager's answer to
        // a placement, or a move of the user's.
        if ((what & ormidon::WindowListWatch::kOwnMoved) != 0) m_bAnswered = true;
        // The display's answer to a move of the download window changes no stacking.
        Update(what == ormidon::WindowListWatch::kOwnMoved ? Cause::Moved : Cause::WindowList);
    });
    // Its own moves tell of themselves once it is shown.
    if (m_bShown) m_pWatch->TellOfMoves(Self());
    // The user's acts decide whether anything is asked: a change of them is a change too (a
    // press in the player's window that the player told of late).
    if (ormidon::UserActs* acts = ormidon::UserActs::Instance())
        connect(acts, &ormidon::UserActs::Changed, m_pWatch, [this] { Update(Cause::WindowList); });
}

// The one rule. ---------------------------------------------------------------------------

void PlayerWindowOrder::Update(Cause cause) {
    const bool open = m_window != nullptr && m_window->isVisible();
    // Where the keyboard is, read once: every decision of this change is made on one view. A
    // report of a download that no player follows needs none.
    const Keyboard keyboard =
        (m_bPlayer && m_bWindowManager && m_state != State::Gone) || cause == Cause::End
            ? ReadKeyboard()
            : Keyboard{};
    // A show wrote Qt's own ties anew.
    if (open && cause == Cause::Shown) m_bShownAgain = true;
    if (open && cause == Cause::Shown && !m_bShown) {
        m_bShown = true;
        // The window manager's answer to a placement of the program's own.
        if (m_pWatch != nullptr) m_pWatch->TellOfMoves(Self());
        // Its window is on the screen once it is exposed: placed by then.
        if (m_window->windowHandle() != nullptr) m_window->windowHandle()->installEventFilter(this);
        // Without a window manager nothing gives a new window the keyboard: it takes it once it
        // is on the screen. A window manager gives it from the window's user time.
        if (!m_bWindowManager)
            QMetaObject::invokeMethod(
                this, [this] { TakeKeyboardIfInReach(ReadKeyboard(), false); },
                Qt::QueuedConnection);
    }
    if (open) FollowPlacement(std::exchange(m_bAnswered, false));
    if (m_bPlayer && m_bWindowManager && m_state != State::Gone) {
        m_state = ReadPlayerState(keyboard);
        qCDebug(lcOrder) << "update" << static_cast<int>(cause) << "state"
                         << static_cast<int>(m_state) << "keyboard" << Qt::hex << keyboard.window
                         << (keyboard.Away() ? "away" : "here") << "placement"
                         << static_cast<int>(m_placement) << "found" << m_bFound;
        if (cause == Cause::Moved) {
            // A move changes no stacking: the window goes beside the player's again only.
            if (open && (m_state == State::InOrder || m_state == State::Waiting))
                KeepBesidePlayer();
        } else if (m_window == nullptr) {
            ApplyLate(keyboard);
        } else if (m_bShown) {
            switch (m_state) {
                case State::Looking:
                    break;
                case State::InOrder:
                    ApplyInOrder(keyboard);
                    break;
                case State::Waiting:
                    ApplyWaiting(keyboard);
                    break;
                case State::Minimised:
                    ApplyMinimised(keyboard);
                    break;
                case State::Gone:
                    TieToSheet();
                    break;
            }
        } else if (m_state == State::InOrder || m_state == State::Waiting) {
            // Before the show: it opens beside the player's window; the show ties it.
            KeepBesidePlayer();
        }
        if (m_state == State::Gone) {
            if (m_window != nullptr) TieToSheet();
            Finish();
        }
    } else if (m_bPlayer && !m_bWindowManager && open &&
               (cause == Cause::Report || cause == Cause::End)) {
        // Without a window manager the player's windows cover this one as they open: every
        // report brings it back over them, leaving the keyboard where it is. Off X11, where
        // nothing names the player's window, to the front.
        const uint64_t player = m_link->h_BackupPlayerWnd.load();
        if (!ormidon::StackJustAbove(Self(), player, PlayerProcess())) m_window->raise();
    }
    // The end is to be read and answered: the window comes to the front with the keyboard
    // when the keyboard is with this program or its player; another program keeps it, and
    // the window asks for the user's attention.
    if (open && cause == Cause::End) TakeKeyboardIfInReach(keyboard, true);
}

PlayerWindowOrder::PlayerState PlayerWindowOrder::ReadPlayerState(const Keyboard& keyboard) {
    // A player that went follows nothing, and one that said HELLO anew is another download's.
    if (!m_link->PlayerConnected() || m_link->dw_BackupPlayerProcessId.load() != m_pid ||
        m_link->h_BackupPlayerWnd.load() != m_player)
        return State::Gone;
    const bool managed = ormidon::IsManagedWindowOf(m_player, m_pid);
    if (!m_bFound) {
        // The player says HELLO once its window is made; the window manager shows it later,
        // and places it first: until it is shown, where it is does not hold. Its own map and
        // moves tell of themselves once it is known to be the player's.
        if (!managed) return State::Looking;
        if (!m_bWatched && m_pWatch != nullptr) {
            m_pWatch->Watch(m_player);
            m_bWatched = true;
        }
        if (!ormidon::IsShownWindowOf(m_player, m_pid)) return State::Looking;
        m_bFound = true;
        // A press in it is the user's time: the keyboard given back once it went (a key in it
        // may close it) carries a time the window manager takes.
        if (ormidon::UserActs* acts = ormidon::UserActs::Instance())
            acts->FollowPartnerWindow(m_player);
        m_bMoved = true;
    }
    // No longer listed: withdrawn while it is still there; gone once it was destroyed, since X
    // may give its id to another program's window.
    if (!managed) return ormidon::IsMinimisedOrWithdrawn(m_player) ? State::Minimised : State::Gone;
    if (ormidon::IsMinimisedOrWithdrawn(m_player) || !ormidon::IsShownWindowOf(m_player, m_pid))
        return State::Minimised;
    // While the user is away nothing is asked: the order is made once the user is back.
    return keyboard.Away() ? State::Waiting : State::InOrder;
}

PlayerWindowOrder::Keyboard PlayerWindowOrder::ReadKeyboard() const {
    // Which window has the keyboard (the player's windows are no other program's), and
    // whether the user is away, by the user's acts.
    const ormidon::Whereabouts where = ormidon::ReadWhereabouts(PlayerProcess());
    Keyboard keyboard;
    keyboard.window = where.window;
    keyboard.other = where.other;
    keyboard.away = ormidon::UserIsAway();
    if (const ormidon::UserActs* acts = ormidon::UserActs::Instance())
        keyboard.inPlayer = acts->Last().inPartner;
    return keyboard;
}

int64_t PlayerWindowOrder::PlayerProcess() const {
    return static_cast<int64_t>(m_link->dw_BackupPlayerProcessId.load());
}

bool PlayerWindowOrder::SettledForARequest() {
    if (m_bViewSettled) return true;
    if (!m_bSettling) {
        m_bSettling = true;
        ormidon::AfterTheWindowManager(this, [this] {
            m_bSettling = false;
            // The change that follows reads a view the window manager settled.
            m_bViewSettled = true;
            Update(Cause::WindowList);
            m_bViewSettled = false;
        });
    }
    return false;
}

bool PlayerWindowOrder::GiveKeyboardIfHere(QWidget* window) {
    // Decided again right before the request (GiveKeyboard reads the acts), with the time of
    // the user's last act here.
    // A window that waits for the user comes back, with the keyboard, by the opening rule;
    // one that is opening gets it from the window manager, by the time it carries.
    if (window == nullptr || ormidon::WaitsForTheUser(window)) return false;
    if (const ormidon::OpeningRule* rule = ormidon::OpeningRule::Instance();
        rule != nullptr && window->windowHandle() != nullptr &&
        rule->StateOf(window->windowHandle()) == ormidon::OpeningRule::State::Stamped)
        return false;
    return ormidon::GiveKeyboard(window);
}

bool PlayerWindowOrder::AsksLeftFor(uint64_t holder) {
    if (holder != m_orderHolder) {
        m_orderHolder = holder;
        m_asksLeft = kAsksForOneHolder;
    }
    return m_asksLeft > 0;
}

uint64_t PlayerWindowOrder::MainWindowOverTheSheet() const {
    // The sheet's owner, the main window, shown over a window of another program that covers
    // the sheet: the user came back through it (a click, a switch), and the window manager
    // raised it alone.
    QWidget* owner = m_sheet != nullptr ? m_sheet->parentWidget() : nullptr;
    QWidget* main = owner != nullptr ? owner->window() : nullptr;
    const uint64_t sheet = SheetWindow();
    if (main == nullptr || main == m_sheet || sheet == 0 || !main->isVisible() ||
        main->isMinimized())
        return 0;
    const auto id = static_cast<uint64_t>(main->winId());
    return ormidon::AnotherProgramBetween(sheet, id, PlayerProcess()) ? id : 0;
}

uint64_t PlayerWindowOrder::SheetWindow() const {
    return m_sheet != nullptr && m_sheet->isVisible() ? static_cast<uint64_t>(m_sheet->winId()) : 0;
}

uint64_t PlayerWindowOrder::Self() const {
    return m_window != nullptr ? static_cast<uint64_t>(m_window->winId()) : 0;
}

void PlayerWindowOrder::ApplyInOrder(const Keyboard& keyboardNow) {
    const uint64_t other = keyboardNow.other;
    const uint64_t keyboard = keyboardNow.window;
    // A window manager may have minimised this window with the player's, or the user did from
    // a task bar: it never stays hidden while the user is back with the windows it keeps
    // waiting. Through the player's window it comes up over it, which keeps the keyboard.
    const uint64_t self = Self();
    if (m_window->isMinimized() && !ormidon::WaitsForTheUser(m_window)) {
        ormidon::MapAgain(m_window->windowHandle());
        const bool inPlayer = keyboard == m_player || keyboardNow.inPlayer || ReadActs().inPartner;
        if (inPlayer)
            m_bShownUnderThePlayersKeyboard = true;
        else
            GiveKeyboardIfHere(m_window);
    }
    if (m_bShownUnderThePlayersKeyboard && keyboard == self) {
        m_bShownUnderThePlayersKeyboard = false;
        // The window manager handed this window the keyboard as it showed it (openbox may),
        // with the user's last act, read right before, still in the player's window.
        const ormidon::ActsView acts = ReadActs();
        qCDebug(lcOrder) << "keyboard handed to the window shown again; in the player"
                         << acts.inPartner;
        if (!acts.Away() && acts.inPartner) ormidon::GiveKeyboardTo(m_player);
    } else if (keyboard != 0 && keyboard != m_player && keyboard != self) {
        m_bShownUnderThePlayersKeyboard = false;
    }
    TieToPlayer();
    KeepBesidePlayer();
    const uint64_t sheet = SheetWindow();
    // Where the user is decides where the order stands. In the download window or the player's:
    // there, on top, the player's window right beneath the download window. Anywhere else (the
    // sheet, the main window, none, or another program's window beneath the sheet): just above
    // the sheet, and not over the main window unless the sheet stands over it.
    const bool userInOrder = other == 0 && (keyboard == self || keyboard == m_player);
    const std::vector<uint64_t> stacking = ormidon::StackingOrder();
    // Through the main window, which the download window keeps waiting too, the sheet comes
    // up with it, just above it: the three stand over it in order, over the program the user
    // left too.
    const uint64_t through = MainWindowOverTheSheet();
    const bool sheetUp = through == 0;
    if (through != 0) m_mainWindowLeft = through;
    // Another program's window over them is the window manager's doing, or the user's: a switch
    // under way (the stacking may tell of it before the new holder is named), or a window kept
    // above the others. Neither is undone.
    const bool inOrder = sheetUp && RightAbove(stacking, self, m_player) &&
                         (sheet == 0 || ormidon::StackedInOrder({sheet, m_player})) &&
                         (userInOrder || sheet == 0 || RightAbove(stacking, m_player, sheet));
    // Asked at each change that leaves it undone: a window manager may still have the user's
    // own raise of a window before the program's request, or take a request only in part. A
    // few times for each window with the keyboard, so that one that will not stack as asked
    // is not asked in a loop.
    const bool asksLeft = AsksLeftFor(keyboard);
    // Asked once this window is tied to the player's: without the tie, the player's window
    // would go over this one, and a second request would be needed to bring this one back
    // over it (a program the user launched meanwhile would have it over its window).
    const bool tied = m_tie.Tied() && !m_bShownAgain;
    if (!inOrder && asksLeft && (!sheetUp || tied) && (other == 0 || m_asked.MayAsk(keyboard)) &&
        SettledForARequest() && !ReadKeyboard().Away()) {
        --m_asksLeft;
        // Each just above one of this program's windows or the player's, never at the top
        // of everything: a window of another program that stands above them stays there (a
        // window manager that takes no sibling puts a window at the top, so nothing is asked
        // then). One request for each change, on a view read again right before it: the
        // window manager's answer is the next change, and the user may have gone elsewhere
        // in between.
        const int64_t pid = PlayerProcess();
        // The player's window is where it goes once it stands next to the one it goes with
        // (above this one first, where the user is in this one: this one then comes over it).
        const bool playerPlaced =
            keyboard == self
                ? RightAbove(stacking, self, m_player) || RightAbove(stacking, m_player, self)
                : userInOrder || sheet == 0 || RightAbove(stacking, m_player, sheet);
        if (!sheetUp) {
            // The sheet first: the player's window goes just above it.
            ormidon::StackJustAbove(sheet, through, pid);
        } else if (!playerPlaced) {
            // Where the user is: the player's window right beneath this one; else just above
            // the sheet. A window manager brings this one, tied to it, along with it, right
            // above it: one request.
            ormidon::StackJustAbove(m_player, keyboard == self ? self : sheet, pid);
        } else {
            // A window manager that keeps no tied window above the one it is tied to.
            ormidon::StackJustAbove(self, m_player, pid);
        }
        m_asked.Asked(keyboard);
    } else if (inOrder) {
        // Made: a change that undoes it later is asked about again, even where it comes back to
        // a stacking asked about before.
        m_asked.Forget();
        m_asksLeft = kAsksForOneHolder;
    }
    if (keyboardNow.Away()) return;
    // The user clicked or switched to a window of this program that the download window keeps
    // waiting (the sheet, the main window): the keyboard goes to the download window, once for
    // each such change (a moment with nobody between is none).
    if (keyboard != 0 && keyboard != self && keyboard != m_player &&
        ormidon::IsOwnTopLevel(keyboard)) {
        // The user's own act: not a window manager handing the keyboard on as the player's
        // window and this one went (minimised together).
        const ormidon::UserActs* acts = ormidon::UserActs::Instance();
        const bool usersAct = acts == nullptr || acts->LastOwnWindowOfTheUser(
                                                     [](uint64_t) { return true; }) == keyboard;
        if (keyboard != m_keyboardTakenFrom && usersAct &&
            QGuiApplication::modalWindow() != nullptr &&
            QGuiApplication::modalWindow() == m_window->windowHandle()) {
            m_keyboardTakenFrom = keyboard;
            if (keyboard != sheet) m_mainWindowLeft = keyboard;
            GiveKeyboardIfHere(m_window);
        }
    } else if (keyboard == self || keyboard == m_player) {
        m_keyboardTakenFrom = 0;
    }
    // Back where the download is: an end that asked for the user's attention was seen.
    if (m_bAlerted && keyboard != 0) {
        m_bAlerted = false;
        ormidon::ClearDemandsAttention(self);
    }
    // The window the user came back through, which the download window took the keyboard
    // from: a window manager may have marked it as asking for attention as the keyboard went
    // on (and the mark would stay, since that window does not keep the keyboard). The user is
    // here.
    if (m_mainWindowLeft != 0 && inOrder && keyboard == self) {
        if (ormidon::AsksForAttention(m_mainWindowLeft))
            ormidon::ClearDemandsAttention(m_mainWindowLeft);
    } else if (other != 0) {
        m_mainWindowLeft = 0;
    }
    // A window manager that showed the player's window without the keyboard under the one
    // that had it may have marked it as asking for attention: it stands in its place now.
    if (!m_bAttentionCleared && inOrder) {
        m_bAttentionCleared = true;
        ormidon::ClearDemandsAttention(m_player);
    }
}

void PlayerWindowOrder::ApplyWaiting(const Keyboard& keyboard) {
    // Nothing is asked of the window manager for these windows while the user is away: what it
    // does with the windows the user left is what the user expects. The download window keeps
    // its place beside the player's, which raises nothing; it is tied to the player's once the
    // user is back (a window manager raises a window whose modality changes, and the tie ends
    // its modality for the window manager).
    KeepBesidePlayer();
    if (keyboard.other != 0) m_keyboardTakenFrom = 0;
}

void PlayerWindowOrder::ApplyMinimised(const Keyboard& keyboardNow) {
    const bool away = keyboardNow.Away();
    // The download window does not go with the player's window: it is the sheet's again and
    // stands over it, with the keyboard when this program has it, so that the sheet and the
    // main window, which it keeps waiting, never wait for a window that nobody sees.
    TieToSheet();
    m_bAttentionCleared = false;
    if (away || ormidon::WaitsForTheUser(m_window)) return;
    const uint64_t self = Self();
    const uint64_t keyboard = keyboardNow.window;
    if (keyboard == self) {
        m_keyboardTakenFrom = 0;
        return;
    }
    // Taken only from a window of this program: with nobody, the keyboard may be on its way to
    // another program's window as the user switches to it; the player's window, or another
    // program's, the user may have picked from a window list as the window manager still shows
    // the player's window minimised: it keeps the keyboard.
    if (keyboard == 0 || !ormidon::IsOwnTopLevel(keyboard)) return;
    const bool minimised = m_window->isMinimized();
    if (keyboard == m_keyboardTakenFrom && !minimised) return;
    // Decided on the user's acts read right before the window comes up: not while the user is
    // away, nor once the user's last act here was in the player's window (picked from a
    // window list, it keeps the keyboard).
    const ormidon::ActsView acts = ReadActs();
    if (acts.Away() || acts.inPartner) return;
    // A window manager that took the window away with the player's: it comes back.
    if (minimised) m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_keyboardTakenFrom = keyboard;
    // The keyboard brings it to the front: where the window manager minimised it with the
    // player's, it comes up with it.
    GiveKeyboardIfHere(m_window);
}

void PlayerWindowOrder::ApplyLate(const Keyboard& keyboard) {
    const uint64_t other = keyboard.other;
    const uint64_t sheet = SheetWindow();
    switch (m_state) {
        case State::Looking:
            return;
        case State::Waiting:
            // Made once the user is back.
            return;
        case State::InOrder:
            // Just above the sheet, without the keyboard: the user started the download to see
            // it. A window of another program that has the keyboard beneath the sheet stays
            // covered by the sheet only.
            if (sheet != 0 && !ormidon::StackedInOrder({sheet, m_player})) {
                if (m_asked.MayAsk(other) && SettledForARequest() && !ReadKeyboard().Away()) {
                    ormidon::StackJustAbove(m_player, sheet, PlayerProcess());
                    m_asked.Asked(other);
                }
                return;
            }
            if (other == 0) ormidon::ClearDemandsAttention(m_player);
            Finish();
            return;
        case State::Minimised:
        case State::Gone:
            Finish();
            return;
    }
}

void PlayerWindowOrder::TakeKeyboardIfInReach(const Keyboard& keyboard, bool attention) {
    if (m_window == nullptr || !m_window->isVisible()) return;
    // In reach while the user is here, by the user's acts. A window that waits for the user
    // comes up with the user (the rule of every opening window). Where no keyboard was asked,
    // the acts are read again: the user may have gone since this change was read.
    if (!keyboard.Away()) {
        if (ormidon::WaitsForTheUser(m_window) || GiveKeyboardIfHere(m_window)) return;
        if (!attention || !ormidon::UserIsAway()) return;
    } else if (!attention) {
        return;
    }
    ormidon::MarkForAttention(m_window);
    m_bAlerted = true;
}

void PlayerWindowOrder::TieToPlayer() {
    // A window that opened while the user was in another program is tied to nothing until the
    // user is back: a window manager minimises the window that a minimised window is for with
    // it, and may take the tie as it takes the window on.
    if (ormidon::WaitsForTheUser(m_window)) return;
    // A show writes the window's ties as Qt has them: Qt's is the sheet's, the player's is
    // written once for each show and whenever it was given back.
    if ((m_tie.Tied() && !m_bShownAgain) || m_window == nullptr) return;
    // The tie ends the window's modality for the window manager, and a window manager raises a
    // window whose modality changes: only where the user is here right now.
    const Keyboard keyboard = ReadKeyboard();
    if (keyboard.Away() || keyboard.window == 0) return;
    m_bShownAgain = false;
    m_tie.Tie(m_window, m_player);
}

void PlayerWindowOrder::TieToSheet() { m_tie.Release(); }

// The place beside the player's window. ---------------------------------------------------

void PlayerWindowOrder::FollowPlacement(bool answered) {
    if (!m_bShown || m_window == nullptr || !m_window->isVisible()) return;
    switch (m_placement) {
        case Placement::Unsettled:
            // Until the window manager showed the opened window, its moves are its placement.
            SettleOnceShown();
            return;
        case Placement::Placing:
            // Ended once the window manager settled the request (PlaceBesidePlayer): a move
            // told of before may be one of its own that was under way, the window still where
            // it was.
            return;
        case Placement::Placed: {
            // A move that the program did not ask for is the user's; not one of the window
            // manager's on the way to where it said the window goes.
            if (!answered) return;
            const std::optional<QPoint> shown = ShownPlace(Self());
            if (!shown || Close(*shown, m_placedAt)) return;
            if (m_headingFor && Close(*shown, *m_headingFor)) {
                m_placedAt = *shown;
                m_headingFor.reset();
                return;
            }
            if (m_headingFor && HeadingFor(m_window, *shown)) {
                // On its way still, or Qt has yet to take the window manager's word on the
                // move: looked at again at the next change (Qt's move is one).
                m_bAnswered = true;
                return;
            }
            m_placement = Placement::MovedByUser;
            return;
        }
        case Placement::MovedByUser:
            return;
    }
}

void PlayerWindowOrder::SettleOnceShown() {
    // A window manager places and frames a window before it shows it: placed where the
    // display shows it then.
    const uint64_t self = Self();
    if (!ormidon::IsShownWindowOf(self, static_cast<int64_t>(::getpid()))) return;
    const std::optional<QPoint> shown = ShownPlace(self);
    if (!shown) return;
    m_placement = Placement::Placed;
    m_placedAt = *shown;
    m_headingFor = HeadingFor(m_window, *shown);
}

void PlayerWindowOrder::KeepBesidePlayer() {
    // The player's window may still be placed, or be moved or grown, after it was found: the
    // window goes beside it again while the user has not moved it and the frames, as the
    // window manager has them, overlap. They are read only after a move of either.
    if (!m_bFound || !m_bMoved || m_window == nullptr) return;
    if (m_placement == Placement::MovedByUser || m_placement == Placement::Placing) return;
    // A move shows a minimised window again (Qt maps it): one that opened while the user was
    // in another program is placed once the user is back.
    if (m_window->isMinimized() || ormidon::WaitsForTheUser(m_window)) return;
    m_bMoved = false;
    if (!m_bShown) {
        PlaceBesidePlayer();
        return;
    }
    const std::optional<ormidon::WindowFrame> player = ormidon::FrameOfWindow(m_player);
    const std::optional<ormidon::WindowFrame> self = ormidon::FrameOfWindow(Self());
    if (!player || !self) return;
    // Where it still stands as placed beside an earlier frame of the player's window, it goes
    // along: that frame may have been one the window manager showed on its way (as it
    // animates the window's coming back from minimised).
    const bool leftBehind = m_askedBeside && *m_askedBeside != player->frame && m_askedAt &&
                            Close(self->frame.marginsRemoved(self->borders).topLeft(), *m_askedAt);
    if (leftBehind || player->frame.intersects(self->frame)) PlaceBesidePlayer();
}

QRect PlayerWindowOrder::WatchedFrame() const {
    // The sheet belongs to the main window, whose live picture the user watches.
    QWidget* owner = m_sheet != nullptr ? m_sheet->parentWidget() : nullptr;
    QWidget* main = owner != nullptr ? owner->window() : nullptr;
    return main != nullptr && main->isVisible() ? main->frameGeometry() : QRect();
}

void PlayerWindowOrder::PlaceBesidePlayer() {
    const std::optional<ormidon::WindowFrame> player = ormidon::FrameOfWindow(m_player);
    qCDebug(lcOrder) << "place beside" << (player ? player->frame : QRect());
    if (!player) return;
    // Once shown, one request for each place of the player's window: a window manager that
    // refuses the move, or puts the window elsewhere, is not asked again until the player's
    // window moves.
    if (m_bShown && m_askedBeside && *m_askedBeside == player->frame) return;
    const QScreen* screen = QGuiApplication::screenAt(player->frame.center());
    if (screen == nullptr) screen = m_window->screen();
    if (screen == nullptr) return;
    // Once the window manager shows it, the window's own frame as the display has it (Qt's may
    // still be short of the frame for a while); before, the window manager frames it as it
    // frames the player's.
    const QRect client = m_window->geometry();
    const std::optional<ormidon::WindowFrame> own =
        m_bShown && ormidon::IsShownWindowOf(Self(), static_cast<int64_t>(::getpid()))
            ? ormidon::FrameOfWindow(Self())
            : std::nullopt;
    const QMargins borders = own ? own->borders : player->borders;
    const QPoint place = ormidon::PlaceBeside(m_window->size().grownBy(borders), player->frame,
                                              screen->availableGeometry(), WatchedFrame());
    // Asked as the window's own place inside its frame: a window manager takes that alike
    // before and after the window is on the screen.
    const QPoint inside = place + QPoint(borders.left(), borders.top());
    if (m_bShown) {
        // Compared with the display's view: Qt's may still be the place asked for before.
        const std::optional<QPoint> shown = ShownPlace(Self());
        if (shown && Close(*shown, inside)) return;
    } else if (inside == client.topLeft()) {
        return;
    }
    // The move that comes of it is the program's, not the user's: Qt tells of it at once, and
    // the window manager answers later, where it was asked, where the window was, or where it
    // puts the window instead.
    if (m_bShown) {
        m_placement = Placement::Placing;
        m_askedBeside = player->frame;
        m_askedAt = inside;
    }
    m_bOwnMove = true;
    m_window->setGeometry(QRect(inside, m_window->size()));
    m_bOwnMove = false;
    if (!m_bShown) return;
    // The answer is the display's view once the window manager settled what came before the
    // probe; a round trip on Qt's connection puts the request before it.
    (void)ShownPlace(Self());
    ormidon::AfterTheWindowManager(this, [this] {
        if (m_placement != Placement::Placing || m_window == nullptr) return;
        const std::optional<QPoint> shown = ShownPlace(Self());
        if (shown) {
            m_placement = Placement::Placed;
            m_placedAt = *shown;
            m_headingFor = HeadingFor(m_window, *shown);
        } else {
            m_placement = Placement::Unsettled;
        }
        // The frames are compared again: the player's window may have moved meanwhile.
        m_bMoved = true;
        Update(Cause::Moved);
    });
}

// Events of the download window. ----------------------------------------------------------

bool PlayerWindowOrder::eventFilter(QObject* watched, QEvent* event) {
    if (m_window == nullptr || !m_bShown) return QObject::eventFilter(watched, event);
    if (watched == m_window && event->type() == QEvent::Move) {
        // Qt's own report of the program's move, at once, is not the window manager's answer.
        if (!m_bOwnMove && m_window->isVisible()) {
            m_bMoved = true;
            Update(Cause::Moved);
        }
    } else if ((watched == m_window && event->type() == QEvent::ActivationChange &&
                m_window->isActiveWindow()) ||
               (watched == m_window->windowHandle() && event->type() == QEvent::Expose)) {
        // Placed once the window manager shows the opened window.
        if (m_placement == Placement::Unsettled) SettleOnceShown();
    }
    return QObject::eventFilter(watched, event);
}

// The close. ------------------------------------------------------------------------------

void PlayerWindowOrder::Closing() {
    m_bKeyboardToPlayer = false;
    m_bKeyboardToSheet = false;
    // The keyboard that this window had goes to a window of this download the user sees:
    // the player's window, when it follows the download and is shown; otherwise the sheet.
    // Never to whichever window the window manager would hand it to (another program's, where
    // the user was before coming back through this window). Where the user has it elsewhere,
    // it stays there.
    if (!m_bWindowManager || m_window == nullptr || !m_window->isVisible()) return;
    const std::optional<ormidon::KeyboardHolder> holder = ormidon::KeyboardHolderNow();
    if (!holder || holder->window != Self()) return;
    m_bKeyboardToPlayer = m_bFound && m_link->PlayerConnected() &&
                          (m_state == State::InOrder || m_state == State::Waiting) &&
                          ormidon::IsShownWindowOf(m_player, m_pid);
    m_bKeyboardToSheet = !m_bKeyboardToPlayer && SheetWindow() != 0;
}

void PlayerWindowOrder::Closed() {
    // Still tied as it went: a window manager hands the keyboard back to the window it
    // belongs to, the player's.
    m_tie.Release();
    if (m_bKeyboardToPlayer) {
        ormidon::GiveKeyboardTo(m_player);
        // The user goes on there: a key that closes it is the user's time.
        if (ormidon::UserActs* acts = ormidon::UserActs::Instance())
            acts->FollowPartnerWindow(m_player);
    }
    if (m_bKeyboardToSheet) ormidon::GiveKeyboardTo(SheetWindow());
    m_bKeyboardToSheet = false;
    // When the player's window goes with the user in it, the keyboard comes back to the sheet
    // by the rule of every window (platform/window/OpeningRule.h).
    m_bKeyboardToPlayer = false;
    m_window = nullptr;
    m_keyboardTakenFrom = 0;
    // A player's window that is still to show, or whose order waits for the user, is looked
    // after with the sheet.
    const bool late = m_pWatch != nullptr && m_sheet != nullptr && m_link->PlayerConnected() &&
                      (m_state == State::Looking || m_state == State::Waiting);
    if (!late) {
        Finish();
        return;
    }
    setParent(m_sheet);
    m_asked.Forget();
    Update(Cause::WindowList);
}

void PlayerWindowOrder::Finish() {
    m_state = State::Gone;
    if (m_pWatch != nullptr) {
        // It may be telling of a change right now.
        disconnect(m_pWatch, nullptr, this, nullptr);
        m_pWatch->deleteLater();
        m_pWatch = nullptr;
    }
    // Done with the sheet: nothing waits for it any more.
    if (m_window == nullptr && parent() == m_sheet) deleteLater();
}
