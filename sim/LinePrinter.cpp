#include "sim/LinePrinter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace ormidon::sim {

namespace {

std::string DroppedNote(std::size_t lines) {
    return "ormidon-sim: " + std::to_string(lines) + " lines not printed: nobody read them\n";
}

}  // namespace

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
        // O_NONBLOCK on the descriptor given would reach a shell that shares it. Without one
        // every write could wait for the reader, past the stop: nothing is printed then.
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        m_own = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (m_own < 0) {
            m_gone = true;
            return;
        }
        m_way = Way::kOwn;
    }
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread to write: the recorder serves on and prints nothing.
        m_gone = true;
    }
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
        // Lines left out before this one are told of in their place.
        const std::string note = m_dropped > 0 ? DroppedNote(m_dropped) : std::string();
        if (m_held + note.size() + line.size() + 1 > kHeldBytes) {
            // With nothing else to write, the note of it goes out without waiting for a line.
            wake = m_dropped++ == 0 && m_pending.empty();
        } else {
            wake = m_pending.empty();
            m_pending += note;
            m_pending.append(line);
            m_pending += '\n';
            m_held += note.size() + line.size() + 1;
            m_dropped = 0;
        }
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
        const ssize_t n = m_way == Way::kSocket
                              ? send(m_fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                              : write(WriteFd(), bytes.data(), bytes.size());
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

void LinePrinter::Run() {
    // Taken from the store; what of it is not written yet still counts in the bound.
    std::string out;
    std::size_t at = 0;
    for (;;) {
        bool stopping;
        {
            std::lock_guard lock(m_mutex);
            if (at == out.size()) {
                out.clear();
                at = 0;
                out.swap(m_pending);
                if (m_dropped > 0) {
                    const std::string note = DroppedNote(m_dropped);
                    out += note;
                    m_held += note.size();
                    m_dropped = 0;
                }
            }
            stopping = m_stopping;
        }
        while (at < out.size()) {
            const long n = WriteSome(std::string_view(out).substr(at));
            if (n < 0) {
                // The reader is gone: nothing more is printed.
                std::lock_guard lock(m_mutex);
                m_gone = true;
                m_pending.clear();
                m_held = 0;
                return;
            }
            if (n == 0) break;
            at += static_cast<std::size_t>(n);
            std::lock_guard lock(m_mutex);
            m_held -= static_cast<std::size_t>(n);
        }
        if (at == out.size()) {
            std::lock_guard lock(m_mutex);
            if (!m_pending.empty() || m_dropped > 0) continue;
        }
        // What the reader has not taken by the stop is not waited for.
        if (stopping) return;
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {WriteFd(), POLLOUT, 0}};
        if (poll(fds, at == out.size() ? 1 : 2, -1) < 0 && errno != EINTR) return;
        uint64_t count = 0;
        [[maybe_unused]] ssize_t read = ::read(m_wake, &count, sizeof count);
    }
}

}  // namespace ormidon::sim
