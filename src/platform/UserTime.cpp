/*
 * Process-wide state read from any thread: the user's last time kept widened in an atomic, the
 * partner's pid, and a short mutex-guarded list of started pids.
 */
#include "platform/UserTime.h"

#include <atomic>
#include <mutex>

#include "platform/ServerTimeline.h"

namespace ormidon {
namespace {

std::atomic<uint64_t> g_lastUserTime{0};
std::atomic<int64_t> g_partner{0};
std::mutex g_startedMutex;
std::vector<int64_t> g_started;
constexpr std::size_t kStartedKept = 16;

}  // namespace

uint32_t LastUserTime() { return ServerTimeline::ToX(g_lastUserTime.load()); }

bool XTimeAfter(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }

void NoteUserTime(uint64_t wide) {
    uint64_t last = g_lastUserTime.load();
    // The value only ever rises: a failed exchange reloads `last`, and the loop stops once any
    // thread has stored a time not older than `wide`.
    while (wide > last && !g_lastUserTime.compare_exchange_weak(last, wide)) {
    }
}

int64_t PartnerProcess() { return g_partner.load(); }
void SetPartnerProcess(int64_t pid) { g_partner = pid > 0 ? pid : 0; }

void NoteStartedProgram(int64_t pid) {
    if (pid <= 0) return;
    std::lock_guard<std::mutex> lock(g_startedMutex);
    // A pid noted again moves to the end instead of appearing twice; past 16 the oldest is
    // dropped.
    std::erase(g_started, pid);
    g_started.push_back(pid);
    if (g_started.size() > kStartedKept) g_started.erase(g_started.begin());
}

std::vector<int64_t> StartedPrograms() {
    std::lock_guard<std::mutex> lock(g_startedMutex);
    return g_started;
}

}  // namespace ormidon
