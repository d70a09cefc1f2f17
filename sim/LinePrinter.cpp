#include "sim/LinePrinter.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace ormidon::sim {

LinePrinter::LinePrinter(int fd) : m_fd(fd), m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    struct stat about {};
    if (fstat(fd, &about) != 0 || m_wake < 0) {
        m_gone = true;
        return;
    }
    if (S_ISSOCK(about.st_mode)) {
        m_way = Way::kSocket;
    } else if (!S_ISREG(about.st_mode)) {
        // A pipe or a terminal opened again: its flags are this description's alone, where
        // O_NONBLOCK on the descriptor given would reach a shell that shares it.
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        m_own = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        m_way = m_own >= 0 ? Way::kOwn : Way::kShared;
    }
    m_thread = std::thread([this] { Run(); });
}

LinePrinter::~LinePrinter() {
    Stop();
    if (m_own >= 0) close(m_own);
    if (m_wake >= 0) close(m_wake);
}

void LinePrinter::Print(std::string_view line) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_gone || m_stopping) return;
        if (m_pending.size() + line.size() + 1 > kHeldBytes) {
            ++m_dropped;
            return;
        }
        wake = m_pending.empty();
        m_pending.append(line);
        m_pending += '\n';
    }
    if (wake) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(m_wake, &one, sizeof one);
    }
}

void LinePrinter::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(m_wake, &one, sizeof one);
    if (m_thread.joinable()) m_thread.join();
}

long LinePrinter::WriteSome(std::string_view bytes) {
    for (;;) {
        ssize_t n;
        if (m_way == Way::kSocket) {
            n = send(m_fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        } else if (m_way == Way::kShared) {
            // No description of our own: a pipe that says it has room takes PIPE_BUF bytes
            // without waiting.
            pollfd room{m_fd, POLLOUT, 0};
            if (poll(&room, 1, 0) != 1 || (room.revents & POLLOUT) == 0) {
                return (room.revents & (POLLERR | POLLNVAL)) != 0 ? -1 : 0;
            }
            n = write(m_fd, bytes.data(), std::min<std::size_t>(bytes.size(), PIPE_BUF));
        } else {
            n = write(WriteFd(), bytes.data(), bytes.size());
        }
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

void LinePrinter::Run() {
    // Taken from the store only once written out, so that the store's bound holds for both.
    std::string out;
    for (;;) {
        bool stopping;
        {
            std::lock_guard lock(m_mutex);
            if (out.empty()) {
                out.swap(m_pending);
                if (m_dropped > 0) {
                    out += "ormidon-sim: " + std::to_string(m_dropped) +
                           " lines not printed: nobody read them\n";
                    m_dropped = 0;
                }
            }
            stopping = m_stopping;
        }
        while (!out.empty()) {
            const long n = WriteSome(out);
            if (n < 0) {
                // The reader is gone: nothing more is printed.
                std::lock_guard lock(m_mutex);
                m_gone = true;
                m_pending.clear();
                out.clear();
            }
            if (n <= 0) break;
            out.erase(0, static_cast<std::size_t>(n));
        }
        if (out.empty()) {
            std::lock_guard lock(m_mutex);
            if (!m_pending.empty() || m_dropped > 0) continue;
        }
        // What the reader has not taken by the stop is not waited for.
        if (stopping) return;
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {WriteFd(), POLLOUT, 0}};
        if (poll(fds, out.empty() ? 1 : 2, -1) < 0 && errno != EINTR) return;
        uint64_t count = 0;
        [[maybe_unused]] ssize_t read = ::read(m_wake, &count, sizeof count);
    }
}

}  // namespace ormidon::sim
