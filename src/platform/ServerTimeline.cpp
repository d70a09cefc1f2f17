#include "platform/ServerTimeline.h"

namespace ormidon {
namespace {

// The first time read lands one lap in: a time read just before it, from before a wrap of
// the server's clock, still has a place above 0.
constexpr uint64_t kFirstLap = uint64_t{1} << 32;

}  // namespace

uint64_t ServerTimeline::Place(uint32_t time) const {
    if (m_newest == 0) return kFirstLap + time;
    // The nearest place with these low 32 bits: within 24.8 days either side of the newest.
    const auto apart = static_cast<int32_t>(time - static_cast<uint32_t>(m_newest));
    return m_newest + static_cast<int64_t>(apart);
}

uint64_t ServerTimeline::Server(uint32_t time) {
    if (time == 0) return 0;
    const uint64_t wide = Place(time);
    if (wide > m_newest) m_newest = wide;
    return wide;
}

uint64_t ServerTimeline::Client(uint32_t time) {
    if (time == 0) return 0;
    if (m_newest == 0) return Server(time);
    const uint64_t wide = Place(time);
    return wide > m_newest + kClientLeadMs ? 0 : wide;
}

uint32_t ServerTimeline::ToX(uint64_t wide) {
    const auto time = static_cast<uint32_t>(wide);
    // Once in 49.7 days a place ends in 32 zero bits: a millisecond before it instead.
    return time != 0 || wide == 0 ? time : static_cast<uint32_t>(wide - 1);
}

}  // namespace ormidon
