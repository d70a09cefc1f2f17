#pragma once
// How every window of this program opens, and comes back, for the user. Each top-level window
// goes through it right before the window manager is asked to map it, with where the user is
// read then (platform/window/Whereabouts.h):
//
//                 the user is here, or nobody has the keyboard
//   (a show) ──┬──────────────────────────────────────────────────▶ Stamped
//              │  another program has the keyboard, or a switch is under way
//              └──────────────────────────────────────────────────▶ Waiting ──the user is back──▶
//              Back
//
//   Stamped   mapped with the user's own time (platform/UserTime.h) as its user time, and
//             Qt's own request for the keyboard of a modal window, made once the window is
//             mapped, carries that time too: a window manager that weighs a new window, or a
//             request, against the user's doings elsewhere lets a switch the user made
//             meanwhile win. Where the user is in another program once it is mapped, it comes
//             up (with the keyboard, as Back below) once the user is back; shown over that
//             program's window meanwhile, it is minimised and asks for attention. A window
//             shown without activation keeps its user time of 0.
//   Waiting   mapped minimised, with a user time of 0, tied to no window and modal for none
//             for the window manager (one that maps a minimised window may minimise the
//             window it is for, or raise the one it is modal for): nothing of it comes over
//             the program the user is in, and nothing typed there reaches it. It asks for the
//             user's attention once the window manager lists it.
//   Back      the user is in a window of this program: it comes up with the keyboard; in the
//             partner's window: it comes up (with the keyboard where the partner leaves its
//             windows to this program, SetKeyboardBackThroughPartner), and CameBack tells its
//             owner, who puts it in its order. Its ties and modality are given back first. A
//             window shown without activation comes up without the keyboard.
//
// Whenever the user is in a window of this program while a modal window of it is minimised,
// that window comes up with the keyboard: nothing waits for a window nobody sees. A window of
// this program that the user comes back to loses its attention mark. Without a window manager,
// or off X11, windows open as Qt opens them.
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
struct Whereabouts;

class OpeningRule : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
  public:
    // The rule of the application; null before InstallOpeningRule.
    static OpeningRule* Instance();

    // True while `window` waits for the user, minimised.
    bool Waiting(const QWindow* window) const;
    // Whether a window that waited comes up with the keyboard when the user is back in a window
    // of the partner's: not in a program whose windows the partner orders (the partner keeps
    // it), yes in the partner's player, whose partner started it to see it (the default: no).
    // A window shown without activation never takes it.
    void SetKeyboardBackThroughPartner(bool keyboard) { m_keyboardThroughPartner = keyboard; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  signals:
    // `window`, which opened while the user was in another program, came up.
    void CameBack(QWindow* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend void InstallOpeningRule();

    // True while `widget`'s window waits for the user, minimised, since it opened while the user
    // was in another program.
    bool WaitsForTheUser(const QWidget* widget);
    explicit OpeningRule(QObject* parent);

    struct Away {
        QPointer<QWindow> window;
        QPointer<QWindow> transientParent;  // given back as it comes up
        Qt::WindowFlags flags;
        QVariant withoutActivating;  // Qt's mark as it was
        bool listed = false;         // the window manager took it on
    };
    void Opening(QWindow* window);
    // Qt's request for the keyboard of window `id` as it handles its map, right after, is not
    // made.
    void DisarmQtActivation(uint32_t id);
    void OpenAway(QWindow* window);
    // `window`, mapped as the user went to another program, is minimised and asks for the
    // user's attention, on the window thread's next turn, if the user is still there and the
    // window manager showed it over that program's window.
    void WaitMinimised(QWindow* window);
    void Stamp(QWindow* window);
    // Qt's time goes back to `before` once what a map set it for is done.
    void RestoreQtTimeLater(uint32_t before, uint32_t set);
    void OnDisplayChange();
    void BringBack(Away& away, const Whereabouts& where);
    void UncoverMinimisedModal(const Whereabouts& where);
    void WatchTheWindowList();
    // `window`, of this program, lost the keyboard: where not to a window of this program,
    // Qt does not hand it on to a modal window.
    void KeepFocusRelayFromOtherPrograms(uint32_t window);

    std::vector<Away> m_away;
    // Windows mapped normally as the user went to another program: they come up with the user.
    std::vector<QPointer<QWindow>> m_mappedAway;
    // Windows stamped at their show whose map is still to come: Qt asks the keyboard for a
    // modal one as it is mapped.
    std::vector<uint32_t> m_mapping;
    // Windows that come up without the keyboard, whose map is still to come.
    std::vector<uint32_t> m_mapWithoutKeyboard;
    WindowListWatch* m_pWatch = nullptr;
    uint32_t m_lastActive = 0;
    bool m_keyboardThroughPartner = false;
    uint32_t m_wmState = 0;
    uint32_t m_netWmState = 0;
};

// Installs the rule on the running application (once), with the watch of the user's time.
void InstallOpeningRule();

// True while `widget`'s window waits for the user, minimised, since it opened while the user
// was in another program.
bool WaitsForTheUser(const QWidget* widget);

}  // namespace ormidon
