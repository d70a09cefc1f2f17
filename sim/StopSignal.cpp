/*
 * Keeps a stop flag and a stall generation under one mutex, and wakes the same condition variable
 * on Stop and on EndStalls, so sleepers and stall waiters both notice either change. Stop also
 * writes to an eventfd, which wakes threads that poll it beside their sockets. StallBegins and
 * StallEnds only count stalls under way, so callers must pair them.
 */
#include "sim/StopSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace ormidon::sim {

StopSignal::StopSignal() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal() {
    if (m_fd >= 0) close(m_fd);
}

void StopSignal::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
    const uint64_t one = 1;
    // The eventfd counter stays nonzero after this write, so the descriptor reads as ready on
    // every later poll, not only once; the write's result is ignored.
    [[maybe_unused]] ssize_t written = write(m_fd, &one, sizeof one);
}

bool StopSignal::Stopped() const {
    std::lock_guard lock(m_mutex);
    return m_stopped;
}

bool StopSignal::SleepFor(std::chrono::milliseconds pause) {
    std::unique_lock lock(m_mutex);
    // wait_for returns the predicate's value, true only when Stop ended the wait, so a full pause
    // gives true here and an early stop gives false.
    return !m_changed.wait_for(lock, pause, [this] { return m_stopped; });
}

uint64_t StopSignal::StallGeneration() const {
    std::lock_guard lock(m_mutex);
    return m_stallGeneration;
}

void StopSignal::EndStalls() {
    {
        std::lock_guard lock(m_mutex);
        ++m_stallGeneration;
    }
    m_changed.notify_all();
}

bool StopSignal::WaitStallEnd(uint64_t generation, std::chrono::milliseconds slice) {
    std::unique_lock lock(m_mutex);
    // Stop also ends the wait, so a stalled answer cannot hold a thread past shutdown.
    return m_changed.wait_for(lock, slice,
                              [&] { return m_stopped || m_stallGeneration != generation; });
}

void StopSignal::StallBegins() {
    std::lock_guard lock(m_mutex);
    ++m_stalling;
}

void StopSignal::StallEnds() {
    std::lock_guard lock(m_mutex);
    --m_stalling;
}

std::size_t StopSignal::Stalling() const {
    std::lock_guard lock(m_mutex);
    return m_stalling;
}

}  // namespace ormidon::sim
