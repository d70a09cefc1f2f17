#pragma once
// The program's orderly close on SIGTERM, SIGINT and SIGHUP: on the first of them the UI
// thread closes whatever window is up as its operator would, until the program's own close
// runs. A menu, message box or dialog over the login window or the main window is closed
// first (as Esc or the window manager's close does; one that ignores that ends as its
// window's close ends it), then the main window closes as its close button does (recordings
// finished, Setting.ini saved, threads stopped, each within its bound), or, with no device
// logged in, the login window is left as its Cancel does.
//
// A second signal while the close runs changes nothing: the close is bounded already, and
// cutting it short would lose what it saves. SIGKILL still ends the process at once.
#include <QObject>
#include <QTimer>

#include "platform/window/TerminationSignals.h"

// The trace file's line when a signal starts the close, followed by the signal's number.
extern const char* const kSignalCloseTrace;

class CloseOnSignals : public QObject {
  public:
    // Create on the UI thread before the program's windows run (main() does); the close is
    // done from their modal runs.
    explicit CloseOnSignals(QObject* parent = nullptr);

    // What a signal does: starts the close, which goes on from the event loop until the
    // windows are gone. Later calls change nothing.
    void Request(int signalNumber);
    bool Requested() const { return requested_; }
    bool Installed() const { return signals_.Installed(); }

  private:
    // Closes the topmost window that stands in the way, one per step.
    void Step();

    ormidon::TerminationSignals signals_;
    QTimer steps_;
    bool requested_ = false;
};
