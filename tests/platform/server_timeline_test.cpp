// The display's 32-bit times widened on one line: across the wrap, for months, and a client's
// time that is too old to place.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/ServerTimeline.h"

namespace ormidon {
namespace {

constexpr uint64_t kLap = uint64_t{1} << 32;
constexpr uint32_t kDay = 24u * 60 * 60 * 1000;

TEST(ServerTimelineTest, ServerTimesKeepTheirOrderAcrossWrapsAndMonths) {
    ServerTimeline line;
    EXPECT_EQ(line.Server(0), 0u);
    const uint64_t first = line.Server(0xFFFFFF00u);
    // A time from just before the first, and one just after the wrap.
    EXPECT_EQ(line.Server(0xFFFFFE00u), first - 0x100);
    EXPECT_EQ(line.Server(0x10), first + 0x110);
    // Read every 20 days for 200 days: every time lands where it is, four wraps on.
    uint64_t wide = first + 0x110;
    for (int step = 0; step < 10; ++step) {
        wide += 20ull * kDay;
        EXPECT_EQ(line.Server(static_cast<uint32_t>(wide)), wide);
    }
    EXPECT_EQ(line.Newest(), wide);
    EXPECT_GT(line.Newest(), first + 4 * kLap);
}

TEST(ServerTimelineTest, AClientsTimeIsPlacedButOneFromLongAgoIsDropped) {
    ServerTimeline line;
    // Before the server's first time, a client's stands for it.
    const uint64_t start = line.Client(5000);
    EXPECT_EQ(line.Newest(), start);
    line.Server(5000 + 20 * kDay);
    line.Server(5000 + 30 * kDay);
    // Recent ones, and one a little ahead of the newest read, are placed; one 30 days old is
    // more than the 32 bits tell apart from one 19 days ahead, and is dropped.
    EXPECT_EQ(line.Client(4000 + 30 * kDay), start - 1000 + 30ull * kDay);
    EXPECT_EQ(line.Client(6000 + 30 * kDay), start + 1000 + 30ull * kDay);
    EXPECT_EQ(line.Client(5000), 0u);
    EXPECT_EQ(line.Client(0), 0u);
    // Client times do not move the line on.
    EXPECT_EQ(line.Newest(), start + 30ull * kDay);
}

TEST(ServerTimelineTest, AnXTimeIsNeverTheCurrentTime) {
    EXPECT_EQ(ServerTimeline::ToX(0), 0u);
    EXPECT_EQ(ServerTimeline::ToX(kLap + 5), 5u);
    EXPECT_EQ(ServerTimeline::ToX(2 * kLap), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace ormidon
