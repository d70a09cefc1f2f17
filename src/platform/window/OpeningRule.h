#pragma once
// How every top-level window of this program opens for the user, and comes back: by the user's
// acts (platform/window/UserActs.h), read right before the window manager is asked to map it.
// Each window has one state:
//
//            the user is here                 the user acted here since
//   (show) ──────────────────▶ Stamped ──────────────────────────────────▶ Open
//      │                          │ the user went elsewhere and the window manager showed
//      │ the user is away         │ it over the program the user is in, or gave it the keyboard
//      ▼                          ▼
//   Waiting ◀──────────────────────┘                                    (hide) ──▶ no state
//      │ the user is back: the window comes back, and is Stamped again until the window
//      └─────────────────▶ Stamped  manager took it (the user may leave again meanwhile)
//
//   Stamped  mapped with the time of the user's last act here as its user time: a window
//            manager gives it the keyboard from that time, unless the user did something
//            elsewhere since. Under a window manager nothing asks for its keyboard, Qt included.
//   Waiting  mapped minimised, with a user time of 0, tied to no window (a window manager
//            minimises the window that a minimised one is for, and raises the one it is modal
//            for): nothing of it comes over the program the user is in, and nothing typed there
//            reaches it. It asks for the user's attention once the window manager lists it.
//   Open     up, the user's from now on.
//
// A window that a window manager showed over the program the user went to, or gave the
// keyboard on its own (a key reached it with the user elsewhere: it did nothing there), while it
// was Stamped, is minimised: never left beneath the other program in the normal state either.
// The program's first window where SetFirstWindowShows says so is the exception: it stays
// where the window manager put it, and asks for attention where that is not in front.
//
// A window that waited comes back with its ties and, through a window of this program (or of
// the partner's, where SetKeyboardBackThroughPartner says so), the keyboard, asked with the
// time of the act that brought the user back.
//
// Qt's xcb window maps a minimised window again whenever it sizes it: a minimised window's
// layout waits until it is shown again (MinimisedLayoutHold.h).
//
// Whenever the user acts here while a modal window of this program is minimised, that window
// comes up with the keyboard: nothing waits for a window nobody sees. When a window of the
// partner's that the user was in goes, the keyboard goes back to the window of this program
// the user was in before it, not wherever the window manager would hand it. A window of this
// program the user comes back to loses its attention mark. Without a window manager, or off X11,
// windows open as Qt opens them.
//
// What this takes from Qt (6.4, as its xcb platform plugin and QGuiApplication do it there):
//   - Qt stamps a window it maps with the time of the last event it read: set to the act's time
//     for the map (QtEventTime.h).
//   - Qt asks for the keyboard of a modal window once the display mapped it, at the time of the
//     last event it read (QXcbWindow::show, requestActivateWindow): the window is not modal for
//     Qt while Qt maps it, and is made modal again right after (QGuiApplicationPrivate's list of
//     modal windows, which is Qt's own).
//   - Qt hands the keyboard of a window that a modal window blocks on to the modal window as
//     the window takes or loses the keyboard, or the window manager offers it
//     (relayFocusToModalWindow; to a modal window not mapped yet, once it is): Qt does not see
//     those events of a blocked window. The rule hands the keyboard on itself when the user is
//     here, and lets Qt's windows go inactive once the keyboard left them, as Qt does.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWindow>
#include <cstdint>
#include <vector>

class QWidget;

namespace ormidon {

class WindowListWatch;
struct ActsView;

class OpeningRule : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
  public:
    enum class State { None, Stamped, Waiting, Open };

    // The rule of the application; null before InstallOpeningRule.
    static OpeningRule* Instance();

    State StateOf(const QWindow* window) const;
    // True while `window` waits for the user, minimised.
    bool Waiting(const QWindow* window) const { return StateOf(window) == State::Waiting; }
    // Whether a window that waited comes up with the keyboard when the user is back in a window
    // of the partner's: not in a program whose windows the partner orders (the partner keeps
    // it), yes in the partner's player, whose partner started it to see it (the default: no).
    void SetKeyboardBackThroughPartner(bool keyboard) { m_keyboardThroughPartner = keyboard; }
    // Whether the program's first window is the user's start's, whatever came since: it then
    // maps in the normal state, with the start's time, even where the user pressed elsewhere
    // after the start, and the window manager decides whether it comes in front (where it does
    // not, it asks for the user's attention). A program that the user starts: yes; one that
    // another program starts for the user, which waits for the user as any window: no (the
    // default).
    void SetFirstWindowShows(bool shows) { m_firstWindowShows = shows; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  signals:
    // `window`, which waited for the user, came up.
    void CameBack(QWindow* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend void InstallOpeningRule(uint32_t startup);
    explicit OpeningRule(QObject* parent);

    struct Tracked {
        QPointer<QWindow> window;
        State state = State::None;
        // The act it answers (Stamped): the user's last act here as it opened (widened).
        uint64_t act = 0;
        // The program's first window, which the user's start opened: never minimised.
        bool first = false;
        // Set aside while it waits, and given back as it comes up.
        QPointer<QWindow> transientParent;
        Qt::WindowFlags flags;
        QVariant withoutActivating;
        bool listed = false;  // the window manager lists it (its attention mark holds)
        // Mapped normally as the user went elsewhere (Stamped, then Waiting), and minimised as
        // Qt knows it where it came over the program the user is in.
        bool shownAway = false;
        bool qtMinimised = false;
        // Untied from the window it is for while it waits minimised.
        bool untied = false;
        // The probe the window manager answers once it took the map (UserActs::Settle).
        uint64_t mapProbe = 0;
        // Came back with the keyboard to come once the window manager took the map: asked
        // then, on the acts read right before, so that a press the map drew comes first.
        bool keyboardAfterMap = false;
    };
    Tracked* Find(const QWindow* window);
    const Tracked* Find(const QWindow* window) const;

    void Opening(QWindow* window);
    void OpenAway(QWindow* window, Tracked& tracked);
    void Stamp(QWindow* window, Tracked& tracked, uint64_t act);
    // A key reached `window` with the user elsewhere: the window manager gave it the keyboard
    // on its own, over the program the user is in.
    void KeyRefused(QWindow* window);
    // Qt takes the window for modal again once it mapped it.
    void ShownToParent(QWindow* window);
    // The window hid: what was set aside goes back, so that the next show starts anew.
    void Hidden(QWindow* window);
    // The acts, the window manager's list or its answers changed.
    void Reconsider();
    void BringBack(Tracked& tracked);
    // A Stamped window that the window manager showed over the program the user went to (or
    // gave the keyboard) while it took the map is minimised, and waits.
    void Uncover(Tracked& tracked);
    void UncoverMinimisedModal();
    void WatchTheWindowList();
    // The partner's window the user was in went: the keyboard back to the window of this
    // program the user was in before.
    void KeyboardBackFromPartner();
    // Qt's hand-on of the keyboard to a modal window as a window it blocks takes the keyboard
    // (`in`: to `modal`, by the rule where the user is here) or loses it (nothing but Qt's own
    // letting go).
    void TakeRelay(uint32_t modal, bool in);

    std::vector<Tracked> m_windows;
    // Modal windows that Qt maps as not modal, and their modality.
    std::vector<std::pair<QPointer<QWindow>, Qt::WindowModality>> m_modalAfterShow;
    // Qt's time as it was before a show set it, and the time set.
    uint32_t m_qtTimeBefore = 0;
    uint32_t m_qtTimeSet = 0;
    WindowListWatch* m_pWatch = nullptr;
    uint32_t m_lastActive = 0;
    bool m_keyboardThroughPartner = false;
    bool m_firstWindowShows = false;
    bool m_firstOpened = false;
    // Requests left for the keyboard's way back from a partner's window that went.
    static constexpr int kHandBackAsks = 3;
    int m_handBackAsks = 0;
    bool m_handBackUnsettled = false;
    uint32_t m_wmState = 0;
    uint32_t m_netWmState = 0;
    uint32_t m_protocols = 0;
    uint32_t m_takeFocus = 0;
};

// Installs the rule on the running application (once), with the user's acts: `startup`, the
// time of the act that started the program where its startup notice gives one.
void InstallOpeningRule(uint32_t startup = 0);

// True while `widget`'s window waits for the user, minimised, since it opened while the user
// was away.
bool WaitsForTheUser(const QWidget* widget);

}  // namespace ormidon
