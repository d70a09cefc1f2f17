#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in the terminal, `kill`) turned into a call on
// the UI thread. The handler only writes the signal's number into a pipe; a notifier on the
// pipe's other end reads it from the event loop, whichever loop runs (a modal window's too),
// and calls `onSignal` there, once for each signal. While one lives, none of the three ends the
// process by itself; a signal that comes while no event loop runs waits in the pipe. A signal
// that the process was started with ignored stays ignored.
#include <signal.h>

#include <QObject>
#include <array>
#include <functional>

class QSocketNotifier;

namespace ormidon {

class TerminationSignals : public QObject {
  public:
    using Handler = std::function<void(int signalNumber)>;
    static constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

    // Create on the UI thread; one at a time in a process.
    explicit TerminationSignals(Handler onSignal, QObject* parent = nullptr);
    // Gives the signals back the dispositions they had before.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or a handler could not be set up: the signals then act as before.
    bool Installed() const { return installed_; }

  private:
    void OnReadable();
    void RestoreDispositions();

    Handler onSignal_;
    QSocketNotifier* notifier_ = nullptr;
    std::array<struct sigaction, kSignals.size()> previous_{};
    std::array<bool, kSignals.size()> changed_{};
    bool installed_ = false;
};

}  // namespace ormidon
