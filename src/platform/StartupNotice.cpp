/*
 * BeginStartup builds an id from this process's pid, a count of its starts and the user's last X
 * time, hands it to the announcer that SetStartupAnnouncer stored, and returns it; EndStartup
 * hands that id to the announcer's end. The announcer is copied out under the mutex and called
 * outside it, so a callback never runs with the lock held. TimeOfStartupId reads the time back
 * from the id's tail.
 */
#include "platform/StartupNotice.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <mutex>
#include <string_view>
#include <system_error>

#include "platform/UserTime.h"

namespace ormidon {
namespace {

std::mutex g_mutex;
StartupAnnouncer g_announcer;
std::atomic<uint32_t> g_sequence{0};

constexpr std::string_view kTimeTag = "_TIME";

}  // namespace

void SetStartupAnnouncer(StartupAnnouncer announcer) {
    const std::lock_guard lock(g_mutex);
    g_announcer = announcer;
}

std::string BeginStartup(const std::string& name) {
    const uint32_t time = LastUserTime();
    // With no known time there is no id and no announcement; EndStartup then does nothing for the
    // empty id.
    if (time == 0) return {};
    // Unique on this computer: this process and a count of its starts.
    const std::string id = "ormidon-" + std::to_string(::getpid()) + "-" +
                           std::to_string(++g_sequence) + std::string(kTimeTag) +
                           std::to_string(time);
    StartupAnnouncer announcer;
    {
        const std::lock_guard lock(g_mutex);
        announcer = g_announcer;
    }
    if (announcer.announce != nullptr) announcer.announce(id, name);
    return id;
}

void EndStartup(const std::string& id) {
    if (id.empty()) return;
    StartupAnnouncer announcer;
    {
        const std::lock_guard lock(g_mutex);
        announcer = g_announcer;
    }
    if (announcer.end != nullptr) announcer.end(id);
}

uint32_t TimeOfStartupId(const std::string& id) {
    const std::size_t tag = id.rfind(kTimeTag);
    if (tag == std::string::npos) return 0;
    const char* first = id.data() + tag + kTimeTag.size();
    const char* last = id.data() + id.size();
    uint32_t time = 0;
    const auto [end, error] = std::from_chars(first, last, time);
    // The whole rest is the time, and a time of 0 is none.
    if (error != std::errc() || end != last || first == last) return 0;
    return time;
}

}  // namespace ormidon
