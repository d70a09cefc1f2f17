#pragma once
// Ends a process that a test started through the program under test (Tamburo, started by the
// hand-off or by PLAY), which the test knows only by its process id. An id whose process went
// may have gone to another process: the signals go through a descriptor of the process that
// has the id now, and only while that process runs `program`.
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace ormidon::test {

// Waits up to `boundMs` for the process of descriptor `process` to end; a signal that
// interrupts the wait does not cut it short.
inline bool Ended(int process, int boundMs) {
    pollfd ended{process, POLLIN, 0};
    int result;
    while ((result = ::poll(&ended, 1, boundMs)) < 0 && errno == EINTR) {
    }
    return result == 1;
}

// Asks process `pid` to end (SIGTERM; SIGCONT too, so that a stopped one takes it) while it
// runs `program`, and waits up to `boundMs` for its end; one still there after is killed.
inline void EndProgram(pid_t pid, const std::filesystem::path& program, int boundMs = 5000) {
    if (pid <= 0) return;
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (process < 0) return;
    std::error_code error;
    if (std::filesystem::equivalent("/proc/" + std::to_string(pid) + "/exe", program, error) &&
        ::syscall(SYS_pidfd_send_signal, process, SIGTERM, nullptr, 0) == 0) {
        ::syscall(SYS_pidfd_send_signal, process, SIGCONT, nullptr, 0);
        if (!Ended(process, boundMs)) {
            ::syscall(SYS_pidfd_send_signal, process, SIGKILL, nullptr, 0);
            Ended(process, boundMs);
        }
    }
    ::close(process);
}

}  // namespace ormidon::test
