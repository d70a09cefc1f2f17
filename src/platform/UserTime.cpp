#include "platform/UserTime.h"

#include <atomic>

namespace ormidon {
namespace {

std::atomic<uint32_t> g_lastUserTime{0};
std::atomic<int64_t> g_partner{0};

}  // namespace

uint32_t LastUserTime() { return g_lastUserTime.load(); }

bool XTimeAfter(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }

void NoteUserTime(uint32_t time) {
    if (time == 0) return;
    uint32_t last = g_lastUserTime.load();
    while ((last == 0 || XTimeAfter(time, last)) &&
           !g_lastUserTime.compare_exchange_weak(last, time)) {
    }
}

int64_t PartnerProcess() { return g_partner.load(); }
void SetPartnerProcess(int64_t pid) { g_partner = pid > 0 ? pid : 0; }

}  // namespace ormidon
