#pragma once
// The program's printed lines, written to a descriptor (standard output) by a thread of their
// own: a reader that stops reading holds up neither the threads that print nor the stop. The
// thread writes without blocking and waits for the reader beside its wake descriptor, so its
// stop is a request, a wake and a join like every other. Lines wait in a bounded store while
// the reader is slow; past that they are left out and counted, and a line says how many.
// Where no write can be made that does not wait (a pipe or terminal that cannot be opened
// again without blocking), nothing is printed.
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace ormidon::sim {

class LinePrinter {
  public:
    // The most bytes held for a reader that does not read: the lines queued and the part
    // of those taken for writing that it has not read yet. The line that says how many were
    // left out may come on top.
    static constexpr std::size_t kHeldBytes = 1 << 20;

    // Prints to `fd`, which stays open and as it was for whoever else writes there.
    explicit LinePrinter(int fd);
    ~LinePrinter();
    LinePrinter(const LinePrinter&) = delete;
    LinePrinter& operator=(const LinePrinter&) = delete;

    // `line` and a newline, queued; never waits for the reader.
    void Print(std::string_view line);
    // Writes what the reader takes now without waiting for it, then ends the thread.
    void Stop();

  private:
    enum class Way { kFile, kSocket, kOwn };

    void Run();
    // Writes from `bytes` what the descriptor takes now: the count, 0 when it takes nothing
    // now, -1 when the reader is gone.
    long WriteSome(std::string_view bytes);
    int WriteFd() const { return m_own >= 0 ? m_own : m_fd; }

    int m_fd;
    // A non-blocking description of the same pipe or terminal, so that no write waits.
    int m_own = -1;
    Way m_way = Way::kFile;
    int m_wake = -1;
    std::mutex m_mutex;
    std::string m_pending;
    // Bytes queued in m_pending and taken for writing but not written yet.
    std::size_t m_held = 0;
    std::size_t m_dropped = 0;
    bool m_stopping = false;
    bool m_gone = false;
    std::thread m_thread;
};

}  // namespace ormidon::sim
