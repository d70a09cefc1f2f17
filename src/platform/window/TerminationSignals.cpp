#include "platform/window/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

namespace ormidon {

namespace {

// The pipe is made once and stays open for the life of the process, so a handler that runs
// on another thread while its object goes never writes into a closed or reused descriptor.
int g_pipe[2] = {-1, -1};
std::atomic<int> g_writeEnd{-1};
std::once_flag g_pipeOnce;

bool MakePipe() {
    std::call_once(g_pipeOnce, [] {
        if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0) g_writeEnd = g_pipe[1];
    });
    return g_writeEnd.load() >= 0;
}

// Async-signal-safe: one write, errno kept. A full pipe already holds a signal to act on.
extern "C" void WriteSignalNumber(int signalNumber) {
    const int savedErrno = errno;
    const int fd = g_writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

// Empties the pipe: the signal numbers read, in order.
std::vector<int> DrainPipe() {
    std::vector<int> numbers;
    unsigned char bytes[64];
    ssize_t got;
    while ((got = ::read(g_pipe[0], bytes, sizeof bytes)) > 0 || (got < 0 && errno == EINTR)) {
        for (ssize_t i = 0; i < got; ++i) numbers.push_back(bytes[i]);
    }
    return numbers;
}

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the descriptor");

}  // namespace

TerminationSignals::TerminationSignals(Handler onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    if (!MakePipe()) return;
    // What an earlier object left unread is not this one's.
    DrainPipe();
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });

    struct sigaction action {};
    action.sa_handler = WriteSignalNumber;
    sigemptyset(&action.sa_mask);
    // Calls that the signal interrupts on other threads go on.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i) {
        // A signal that the program was started with ignored (SIGHUP under nohup, SIGINT in
        // the background) stays ignored: whoever started it chose so.
        bool set = ::sigaction(kSignals[i], nullptr, &previous_[i]) == 0;
        if (set && previous_[i].sa_handler != SIG_IGN) {
            set = ::sigaction(kSignals[i], &action, nullptr) == 0;
            changed_[i] = set;
        }
        if (!set) {
            // Those set already go back, so the signals act as before.
            RestoreDispositions();
            delete notifier_;
            notifier_ = nullptr;
            return;
        }
    }
    installed_ = true;
}

TerminationSignals::~TerminationSignals() {
    if (installed_) RestoreDispositions();
}

void TerminationSignals::RestoreDispositions() {
    for (size_t i = 0; i < kSignals.size(); ++i) {
        if (changed_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
        changed_[i] = false;
    }
}

void TerminationSignals::OnReadable() {
    for (const int signalNumber : DrainPipe()) {
        if (onSignal_) onSignal_(signalNumber);
    }
}

}  // namespace ormidon
