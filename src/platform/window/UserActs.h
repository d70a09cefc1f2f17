#pragma once
// The user's acts, in the order the display saw them: the one reading of where the user is that
// every window of this program opens by, and every request of it is made by. It reads them off
// the display and keeps them in a ledger (platform/window/ActsLedger.h, which says how each
// counts).
//
// An act here (in this program, or in a program it works with, its partner: the process
// PartnerProcess names, or one whose windows name this one as theirs):
//   - a button press that reaches one of this program's windows, and a key press that does
//     while the user's last act before it was here (a window manager may give a window of
//     this program the keyboard on its own: a key then meant for the program the user is in
//     is no act here, and does nothing here);
//   - a press that reaches a window of the partner's, which the partner's toolkit stamps on its
//     window as its user time (_NET_WM_USER_TIME) as it takes the press;
//   - the user's start of the program: the startup notice's time where one was given, else
//     the display's time as the program starts;
//   - a request of a pager or task bar, for the user, to give one of these windows the keyboard;
//   - the window manager's switch to one of these windows that no request or map of these
//     programs asked for, and that is no hand-over as a window went (the user clicked its
//     frame, or switched with the window manager's keys).
// An act elsewhere:
//   - a press that reaches no window of these programs: every press on the display is seen as
//     the server takes it, before any window manager handles it (the X Input extension's raw
//     presses on the root; of a key only its time is kept);
//   - the window manager's switch to another program's window that no window's going explains.
// A desktop or a dock is nobody's program: a switch to one is no act.
//
// The user is away while the last act elsewhere came after the last act here. Where the
// keyboard is decides nothing by itself: a window manager hands it back to a terminal when a
// window of this program closes, and that is no act of the user's.
//
// Read() makes one round trip to the display and takes every act it had seen before: called
// right before each map and each request, it decides on all the user did until then. Changed()
// tells when what Read() gives changed. Each program writes what it saw on its windows, where
// its partner reads it: the partner learns of what came before it started.
//
// The display's times are kept widened (platform/ServerTimeline.h): they compare right however
// long the program and the display run. Without X Input 2.2 no raw press is seen: the trace
// says so once, and only the window manager's switches tell where the user is.
//
// Nothing off X11; without a window manager nobody is ever away.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QWindow>
#include <cstdint>
#include <functional>

#include "platform/window/ActsLedger.h"

namespace ormidon {

class UserActs : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
  public:
    // The acts of the application; null before InstallUserActs, and off X11.
    static UserActs* Instance();

    // One round trip, then every act the display saw before its reply.
    ActsView Read();
    // What was read last, without a round trip.
    ActsView Last() const { return m_view; }
    // True while a window manager runs and the user is away, read now (Read()).
    bool Away();
    // True once every press the display saw is settled here or elsewhere (ActsLedger).
    bool Resolved() const;

    // This program mapped `window` (a top-level window of its own) for the user: the window
    // manager's switch to it answers the map, not the user. The probe that covers it (Settle).
    uint64_t Mapped(uint64_t window);
    // Asks the window manager to answer a probe once it took everything sent to it so far;
    // the probe's number. Settled() tells of each answer.
    uint64_t Settle();
    // The probes answered so far (or given up on: a window manager that does not answer holds
    // nothing).
    uint64_t Answered() const;
    // The probe that the window manager answers once it took the last act elsewhere (a click
    // it raises the other program's window for).
    uint64_t ElsewhereCoveredBy() const { return m_elsewhereProbe; }
    // Whether the user was here when the window manager answered probe `probe`: it had then
    // taken everything sent before the probe (a map) with the user here. False where the
    // answer's time is not known (one given up on).
    bool HereWhenAnswered(uint64_t probe) const;
    // Whether the user was here when the window manager took on this program's window `window`
    // after its last map (set its WM_STATE, as Qt's connection told it). False while that is
    // not known.
    bool HereWhenManaged(uint64_t window) const;

    // Writes what was read on `window`, a top-level window of this program's (0: on every one
    // that is shown), where the partner reads it.
    void Publish(uint64_t window = 0);
    // True when `window` is one of this program's top-level windows or one of a partner's;
    // `partner`: the latter.
    bool OursOrPartners(uint64_t window, bool* partner = nullptr);
    // Follows the user's presses in the partner's window `window` from now on (its user time).
    void FollowPartnerWindow(uint64_t window);
    // `window` of this program's hid: no switch to it is to come.
    void Forget(uint64_t window);
    // The latest of this program's windows that the user acted in and that `usable` takes;
    // 0: none.
    uint64_t LastOwnWindowOfTheUser(const std::function<bool(uint64_t)>& usable) const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  signals:
    // Each told on the window thread's next turn, never from within a call of this class's.
    // What Read() would give changed. Once for a run of events.
    void Changed();
    // The window manager answered every request made before the probe.
    void Settled();
    // A window of the partner's that had the keyboard went (closed, hid or was minimised).
    void PartnerWindowWent();
    // A key reached `window` (null: none of this program's top-level windows) while the user's
    // last act before it was elsewhere: it did nothing there. Told at once.
    void KeyRefused(QWindow* window);
    // The window manager handed the keyboard on as another window went.
    void HandedOver();

  private:
    friend void InstallUserActs(uint32_t startup);
    struct Connection;
    explicit UserActs(QObject* parent);
    ~UserActs() override;

    void TakeEvents();
    // One round trip, then every event the display sent before its reply.
    void TakeEventsAfterRoundTrip();
    void AskServerTime();
    void Take(const void* event);
    void OnRawPress(uint32_t time, bool key);
    // False for a key that is no act here: it is to do nothing.
    bool OnOwnPress(uint32_t time, uint32_t window, bool key);
    void InOwnWindow(uint32_t window);
    void OnActiveWindow(uint32_t time);
    void OnRequest(uint32_t window, uint32_t source, uint32_t time);
    void OnStamp(uint32_t window, uint32_t notified);
    void OnClientList();
    void ReadPartnerActs(uint32_t window);
    // True when `window`, another process's, says this process is the one it works with.
    bool NamesThisProcess(uint32_t window);
    // Where the keyboard (`key`) or the pointer is now.
    ActsLedger::Where WherePressed(bool key);
    ActsLedger::Whose WhoseWindow(uint32_t window);
    void Asked(uint32_t window);
    // Qt's connection told of a change of WM_STATE on `window` at `time`: `set`, a new value.
    void OnWindowManagerState(uint32_t window, uint32_t time, bool set);
    // Tells this connection of `window`'s unmap and end from now on.
    void Watch(uint32_t window);
    uint32_t EventsFor(uint32_t window) const;
    // `window` was unmapped or went.
    void Went(uint32_t window);
    // `window` is there and shown.
    bool Exists(uint32_t window);
    // Marks Qt's stream of events, to be seen once Qt took what came before.
    void Mark();
    void Probe();
    // `at`: the display's time of the answer, widened; 0 where none came.
    void Answer(uint64_t number, uint64_t at);
    void Recount();
    void TellChanged();
    // Emits `signal` on the window thread's next turn.
    void Tell(void (UserActs::*signal)());

    Connection* m_pConnection = nullptr;
    ActsLedger m_ledger;
    ActsView m_view;
    uint64_t m_elsewhereProbe = 0;
    bool m_bTelling = false;
};

// Installs the acts on the running application (once), with the start of the program as the
// first act here (the startup notice's time where `startup` carries one).
void InstallUserActs(uint32_t startup = 0);

// Reads the acts: true while the user is away. False off X11 and without a window manager.
bool UserIsAway();

}  // namespace ormidon
