// The device search exchange: the request records byte for byte, a search against the
// simulated responder on loopback (answers, garbage, duplicates, the end by silence and by
// the limit), and set and reset requests with every outcome.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../support/EngineHarness.h"
#include "../support/LoopbackSearch.h"
#include "net/DeviceSearchExchange.h"
#include "net/DeviceSearchItem.h"
#include "net/DeviceSearchPacket.h"
#include "platform/Clock.h"
#include "platform/RecordingMessageBoxSink.h"

namespace {

using namespace ormidon;
using ormidon::test::LoopbackSearch;
using ormidon::test::MakeDevice;
using ormidon::test::SearchClock;

// Bytes from a hex text; blanks are for the eye.
std::vector<uint8_t> Hex(std::string_view text) {
    // Digits are taken in pairs, the first of each pair as the high nibble. A blank inside a pair
    // is skipped too, and a lone last digit is dropped. No character is checked for being a hex
    // digit.
    std::vector<uint8_t> bytes;
    int high = -1;
    for (char c : text) {
        if (c == ' ') continue;
        // OR-ing 0x20 lowercases a letter, so 'F' (0x46) becomes 'f' and gives 15, the same as 'f'
        // itself.
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    return bytes;
}

// Copies the fixed-size record into a vector so EXPECT_EQ can compare it with Hex output and print
// both sides on a mismatch.
std::vector<uint8_t> Bytes(const DeviceSearchPacket& packet) {
    const DeviceSearchBytes bytes = ToBytes(packet);
    return {bytes.begin(), bytes.end()};
}

TEST(DeviceSearchPacketTest, RequestsAreWrittenByteForByte) {
    // The 76-byte record as this test lays it out: 16 bytes of keyword, a command byte, a zero
    // byte, six bytes of hardware address, two 16-byte account fields, four 4-byte addresses, then
    // a two-byte port low byte first and two zero bytes. The search request leaves the hardware
    // address and account zero, and its port 3333 (0x0d05) appears as 05 0d.
    EXPECT_EQ(Bytes(MakeSearchRequest("127.0.0.1")),
              Hex("4b585f534541524348 00000000000000"  // "KX_SEARCH"
                  "01 00 000000000000"
                  "00000000000000000000000000000000 00000000000000000000000000000000"
                  "7f000001 00000000 00000000 00000000 050d 0000"));

    // The hardware address mixes cases ("2C", "3d") and still goes out as the same bytes. Port
    // 8080 is 0x1f90 and appears low byte first as 90 1f.
    DeviceSettingTexts texts{"00:1b:2C:3d:4e:5f", "admin",    "secret",  "10.1.2.3",
                             "255.255.0.0",       "10.1.0.1", "8.8.4.4", 8080};
    const std::string account =
        "61646d696e0000000000000000000000"   // "admin"
        "73656372657400000000000000000000";  // "secret"
    const std::string addresses = "0a010203 ffff0000 0a010001 08080404 901f 0000";
    EXPECT_EQ(Bytes(MakeSettingRequest(kDeviceSearchCommandSetIp, texts)),
              Hex("4b585f5345545f4950 00000000000000"  // "KX_SET_IP"
                  "02 00 001b2c3d4e5f" +
                  account + addresses));
    // Reset differs from set IP only in its keyword and command byte. The rest of the record is
    // built the same way from the texts.
    EXPECT_EQ(Bytes(MakeSettingRequest(kDeviceSearchCommandReset, texts)),
              Hex("4b585f5245534554 0000000000000000"  // "KX_RESET"
                  "03 00 001b2c3d4e5f" +
                  account + addresses));

    // Only the low 16 bits of the port go out, and an account text keeps its field's zero.
    texts.port = 70000;
    texts.user = std::string(20, 'u');
    // 70000 is 0x11170, so its low 16 bits, 0x1170, land at offsets 72 and 73, low byte first.
    const DeviceSearchBytes bytes = ToBytes(MakeSettingRequest(kDeviceSearchCommandSetIp, texts));
    EXPECT_EQ(bytes[72], 0x70);
    EXPECT_EQ(bytes[73], 0x11);
    // The user field starts at offset 24 and is 16 bytes wide. A 20-character user therefore keeps
    // 15 characters plus the terminating zero that this string read stops at.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[24])), std::string(15, 'u'));
}

TEST(DeviceSearchPacketTest, DottedAddressesAreFourNumbersUpTo255) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"0.0.0.0", true},    {"255.255.255.255", true}, {"192.168.001.010", true},
        {"300.1.1.1", false}, {"1.2.3", false},          {"1.2.3.4.5", false},
        {"1..2.3", false},    {"1.2.3.4 ", false},       {"", false},
        {"a.b.c.d", false},   {"1.2.3.-4", false},       {"0001.2.3.4", false},
    };
    // Leading zeros are read as decimal (001 is 1, 010 is 10). A part of four digits is refused,
    // as are blanks, signs, empty parts, letters and any count of parts other than four.
    for (const auto& c : cases)
        EXPECT_EQ(ParseDottedAddress(c.text).has_value(), c.valid) << c.text;
    EXPECT_EQ(*ParseDottedAddress("192.168.001.010"), (std::array<uint8_t, 4>{192, 168, 1, 10}));
}

TEST(DeviceSearchPacketTest, OnlyRecordsOfTheirOwnSizeAreRead) {
    DeviceSearchBytes bytes = ToBytes(MakeSearchRequest("10.0.0.1"));
    EXPECT_TRUE(PacketFromBytes(bytes).has_value());
    // One byte short of the 76-byte record is refused, and so is one byte over below. Only the
    // exact size parses.
    EXPECT_FALSE(PacketFromBytes(std::span(bytes).first(75)).has_value());
    std::vector<uint8_t> longer(bytes.begin(), bytes.end());
    longer.push_back(0);
    EXPECT_FALSE(PacketFromBytes(longer).has_value());
    // Reading the request back gives the port 3333 that every search request carries.
    EXPECT_EQ(PacketFromBytes(bytes)->wPort, 3333);
}

TEST(DeviceSearchItemTest, TypeLettersNameAndGateTheDevices) {
    const struct {
        uint8_t letter;
        uint8_t stored;
        const char* name;
        bool modifiable;
    } cases[] = {
        {'2', '2', "Video Server", true},
        {'S', 'S', "4CH MPEG4 DVR", true},
        {'U', 'U', "8CH MPEG4 DVR", true},
        {'W', 'W', "16CH MPEG4 DVR", true},
        {'q', 'q', "4CH NETWORK DVR", false},
        {'s', 's', "4CH NETWORK DVR", false},
        {'u', 'u', "9CH NETWORK DMR", false},
        {'v', 'v', "9CH NETWORK DMR", false},
        {'w', 'w', "16CH NETWORK DMR", false},
        {0x80, 0x80, "4CH NETWORK MPEG2 DVR", false},
        {0x8A, 0x8A, "4CH NETWORK MPEG2 DVR", false},
        {'t', '2', "Video Server", true},
        {0, '2', "Video Server", true},
        {0x81, '2', "Video Server", true},
    };
    // Each letter goes through normalising, naming and the modifiable check. Letters outside the
    // table, such as 't', 0 and 0x81, are stored as '2' and so count as a modifiable video server.
    for (const auto& c : cases) {
        const uint8_t stored = NormalisedDeviceType(c.letter);
        EXPECT_EQ(stored, c.stored) << int(c.letter);
        EXPECT_EQ(DeviceTypeName(stored), c.name) << int(c.letter);
        EXPECT_EQ(IsModifiableDeviceType(stored), c.modifiable) << int(c.letter);
    }
}

class DeviceSearchExchangeTest : public ::testing::Test {
  protected:
    // The sink is set before the responder starts so every message box shown during the test lands
    // in boxes. TearDown clears it because boxes is destroyed with the fixture.
    void SetUp() override {
        SetMessageBoxSink(&boxes);
        ASSERT_TRUE(search.Start());
    }
    void TearDown() override { SetMessageBoxSink(nullptr); }

    // Runs one search with an empty stop token and collects the answers in arrival order. The end
    // reason is written back only when a pointer is given.
    std::vector<DeviceSearchPacket> Search(DeviceSearchEnd* end = nullptr) {
        std::vector<DeviceSearchPacket> answers;
        // Re-armed before each search so that this search's waits run on searchClock.
        searchClock.Arm();
        const DeviceSearchEnd how = RunDeviceSearch(
            search.setup, {}, [&](const DeviceSearchPacket& p) { answers.push_back(p); });
        if (end) *end = how;
        return answers;
    }

    RecordingMessageBoxSink boxes;
    LoopbackSearch search;
    // The searches' waits, unless a test runs a clock of its own.
    SearchClock searchClock{search.responder};
};

TEST_F(DeviceSearchExchangeTest, EveryRecordSizedDatagramIsOneDeviceAndOthersAreDropped) {
    using std::chrono::milliseconds;
    // The arguments give the last hardware-address byte, the type letter, the last IPv4 byte and
    // the port, as the expected lines below show.
    auto first = MakeDevice(0x01, 'S', 11, 80);  // answers at once
    auto second = MakeDevice(0x02, 'q', 12, 8080);
    second.delay = milliseconds(60);
    second.answerTwice = true;
    // 0x7A is not one of the table's letters, so this device is listed as a video server.
    auto third = MakeDevice(0x03, 0x7A, 13, 65535);
    third.delay = milliseconds(120);
    for (const auto& device : {first, second, third}) search.responder.AddDevice(device);
    // The 40- and 200-byte datagrams are not the record size and yield no answer.
    search.responder.AddSearchExtra(std::vector<uint8_t>(40, 0x55));   // short
    search.responder.AddSearchExtra(std::vector<uint8_t>(200, 0x66));  // long
    auto other = sim::SearchResponder::SearchAnswer(MakeDevice(0x04, 'W', 14, 81));
    std::memcpy(other.data(), "HELLO\0\0\0\0", 9);  // another keyword still counts
    search.responder.AddSearchExtra({other.begin(), other.end()});

    DeviceSearchEnd end{};
    const std::vector<DeviceSearchPacket> answers = Search(&end);
    EXPECT_EQ(end, DeviceSearchEnd::kFinished);
    std::vector<std::string> seen;
    for (const auto& answer : answers) {
        const DeviceSearchItem item = MakeDeviceSearchItem(answer, 0);
        seen.push_back(item.szIP + " " + item.szMAC + " " + std::to_string(item.dwPort) + " " +
                       std::string(DeviceTypeName(item.byDeviceType)));
    }
    // The HELLO record comes first, ahead of even the undelayed device. The second device is
    // listed twice because repeated answers are not merged. Port 65535 comes through whole.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "192.168.1.14 00:1b:2c:3d:4e:04 81 16CH MPEG4 DVR",
                        "192.168.1.11 00:1b:2c:3d:4e:01 80 4CH MPEG4 DVR",
                        "192.168.1.12 00:1b:2c:3d:4e:02 8080 4CH NETWORK DVR",
                        "192.168.1.12 00:1b:2c:3d:4e:02 8080 4CH NETWORK DVR",
                        "192.168.1.13 00:1b:2c:3d:4e:03 65535 Video Server",
                    }));

    // The responder got exactly the search request, from the local address and with it.
    const auto log = search.responder.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log.front().received);
    // rfind at position 0 checks that the peer text starts with the local address.
    EXPECT_EQ(log.front().peer.rfind("127.0.0.1:", 0), 0u);
    const auto request = ToBytes(MakeSearchRequest("127.0.0.1"));
    EXPECT_EQ(log.front().bytes, std::vector<uint8_t>(request.begin(), request.end()));
}

TEST_F(DeviceSearchExchangeTest, EndsByQuietOrAtTheLimit) {
    TestClock clock;
    ScopedClockOverride useClock(clock);
    // With a quiet time of 5000 and a limit of 10000, answers at 4000, 8000 and 12000 each arrive
    // within the quiet time of the one before. The third comes after the limit, is still
    // delivered, and then the search ends, so count reaches 1 + 3 = 4.
    search.setup.searchQuietMs = 5000;
    search.setup.searchLimitMs = 10000;
    search.responder.AddDevice(MakeDevice(0x01, '2', 11, 80));
    const auto answer = sim::SearchResponder::SearchAnswer(MakeDevice(0x09, '2', 19, 80));

    std::atomic<int> count = 0;
    std::atomic<bool> ended = false;
    std::thread searching([&] {
        RunDeviceSearch(search.setup, {}, [&](const DeviceSearchPacket&) { ++count; });
        ended = true;
    });
    // This first answer is the responder's own device replying to the search request.
    ASSERT_TRUE(test::WaitUntil([&] { return count == 1; }));
    // Answers less than the quiet time apart keep it going, garbage does not, until the
    // first look after the limit.
    for (int step = 0; step < 3; ++step) {
        clock.Advance(4000);
        test::SendDatagram(search.setup.answerPort, std::vector<uint8_t>(10, 1));
        test::SendDatagram(search.setup.answerPort, answer);
        ASSERT_TRUE(test::WaitUntil([&] { return count == step + 2; }));
        // At step 2 the clock stands at 12000, past the limit, so the search may already have
        // ended and is not checked there.
        if (step < 2) {
            EXPECT_FALSE(ended);
        }
    }
    ASSERT_TRUE(test::WaitUntil([&] { return ended.load(); }));
    searching.join();
    EXPECT_EQ(count, 4);

    // Without answers it ends the quiet time after the request, and not before.
    search.responder.Stop();
    count = 0;
    ended = false;
    std::thread quiet([&] {
        RunDeviceSearch(search.setup, {}, [&](const DeviceSearchPacket&) { ++count; });
        ended = true;
    });
    // Waits until the search is blocked on the test clock before moving it, so the advance cannot
    // come before the search has read its start time.
    EXPECT_TRUE(clock.WaitForPollingWaits(1));
    clock.Advance(4999);
    EXPECT_TRUE(clock.WaitForPollingWaits(1));  // it has looked at the clock since
    EXPECT_FALSE(ended);
    clock.Advance(1);
    ASSERT_TRUE(test::WaitUntil([&] { return ended.load(); }));
    quiet.join();
    EXPECT_EQ(count, 0);
}

TEST_F(DeviceSearchExchangeTest, AHeldAnswerPortSendsNothing) {
    // The zeroed address field binds the port on every local address, so the search cannot take
    // it.
    const int holder = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(search.setup.answerPort);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    search.responder.AddDevice(MakeDevice(0x01, '2', 11, 80));
    DeviceSearchEnd end{};
    EXPECT_TRUE(Search(&end).empty());
    // The search reports kNoAnswerSocket and the setting below reports kBindFailed, each without
    // sending anything.
    EXPECT_EQ(end, DeviceSearchEnd::kNoAnswerSocket);
    const auto request = MakeSettingRequest(kDeviceSearchCommandSetIp, {});
    EXPECT_EQ(RunDeviceSetting(request, 100, search.setup).outcome,
              DeviceSettingOutcome::kBindFailed);
    // Gives any stray request time to reach the responder before checking that none arrived.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(search.responder.Log().empty());
    close(holder);

    // Once it is free again a search binds it.
    EXPECT_EQ(Search().size(), 1u);
}

TEST_F(DeviceSearchExchangeTest, AFailedRequestEndsAtOnce) {
    search.setup.localAddress = "192.0.2.1";  // not ours: the bind fails
    search.setup.searchQuietMs = 60000;
    DeviceSearchEnd end{};
    // Despite a 60 s quiet time, the search ends at once as kFinished rather than kNoAnswerSocket,
    // with one box naming the failed broadcast.
    EXPECT_TRUE(Search(&end).empty());
    EXPECT_EQ(end, DeviceSearchEnd::kFinished);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"SendBroadCast is wrong"});
    search.setup.setWaitMs = 60000;
    // A setting whose request cannot go out from this address reports kTimeout and returns without
    // waiting out its 60 s.
    EXPECT_EQ(RunDeviceSetting(MakeSettingRequest(kDeviceSearchCommandSetIp, {}),
                               search.setup.setWaitMs, search.setup)
                  .outcome,
              DeviceSettingOutcome::kTimeout);
}

TEST_F(DeviceSearchExchangeTest, SetAndResetTakeOnlyTheTargetsAnswer) {
    auto target = MakeDevice(0x01, '2', 11, 80);
    target.user = "root";
    target.password = "pass";
    target.delay = std::chrono::milliseconds(30);
    search.responder.AddDevice(target);
    search.responder.AddDevice(MakeDevice(0x02, '2', 12, 80));
    // The other device's answer reaches the answer port first, so the setting has to pass over it
    // and return the target's answer.
    search.responder.SetForeignAnswerFirst(true);

    DeviceSettingTexts texts{"00:1b:2c:3d:4e:01", "root",     "pass",     "10.0.0.5",
                             "255.0.0.0",         "10.0.0.1", "10.0.0.2", 8081};
    // Each call re-arms searchClock and allows 2000 ms for the target's answer.
    const auto set = [&](const DeviceSettingTexts& t) {
        searchClock.Arm();
        return RunDeviceSetting(MakeSettingRequest(kDeviceSearchCommandSetIp, t), 2000,
                                search.setup);
    };
    // A wrong password still brings an answer, carrying the refused code rather than ending in a
    // time-out.
    texts.password = "wrong";
    DeviceSettingAnswer answer = set(texts);
    EXPECT_EQ(answer.outcome, DeviceSettingOutcome::kAnswer);
    EXPECT_EQ(answer.resultCode, kDeviceSettingRefused);

    texts.password = "pass";
    answer = set(texts);
    EXPECT_EQ(answer.outcome, DeviceSettingOutcome::kAnswer);
    EXPECT_EQ(answer.resultCode, kDeviceSettingDone);
    // Only the target changed, and the next search shows it.
    std::vector<std::string> addresses;
    for (const auto& found : Search())
        addresses.push_back(MakeDeviceSearchItem(found, 0).szIP + ":" +
                            std::to_string(found.wPort));
    // The untouched device is listed first because the target answers 30 ms late. The target now
    // reports the address and port from the texts.
    EXPECT_EQ(addresses, (std::vector<std::string>{"192.168.1.12:80", "10.0.0.5:8081"}));

    searchClock.Arm();
    answer =
        RunDeviceSetting(MakeSettingRequest(kDeviceSearchCommandReset, texts), 2000, search.setup);
    EXPECT_EQ(answer.resultCode, kDeviceSettingDone);
    // The reset puts the target back at the address it had before the set.
    EXPECT_EQ(search.responder.Devices()[0].address, target.address);
}

TEST_F(DeviceSearchExchangeTest, SettingOutcomes) {
    TestClock clock;
    ScopedClockOverride useClock(clock);
    const struct {
        std::optional<uint8_t> forced;
        bool staticAddress;
        bool silent;
        DeviceSettingOutcome outcome;
        uint8_t code;
    } cases[] = {
        {0, true, false, DeviceSettingOutcome::kAnswer, 0},
        {1, true, false, DeviceSettingOutcome::kAnswer, 1},
        {std::nullopt, false, false, DeviceSettingOutcome::kAnswer, 2},
        {9, true, false, DeviceSettingOutcome::kAnswer, 9},
        {std::nullopt, true, true, DeviceSettingOutcome::kTimeout, 0},
    };
    uint8_t mac = 0x10;
    for (const auto& c : cases) {
        ++mac;
        // Each case adds a device with its own last byte, 0x11 to 0x15, and the reset is addressed
        // by that MAC.
        auto device = MakeDevice(mac, '2', mac, 80);
        device.forcedResult = c.forced;
        device.staticAddress = c.staticAddress;
        device.silentOnSetting = c.silent;
        search.responder.AddDevice(device);
        const uint8_t macBytes[6] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, mac};
        DeviceSettingTexts texts{FormatMacAddress(macBytes),
                                 "admin",
                                 "admin",
                                 "10.0.0.5",
                                 "255.0.0.0",
                                 "10.0.0.1",
                                 "10.0.0.2",
                                 80};
        std::optional<DeviceSettingAnswer> answer;
        std::atomic<bool> answered = false;
        // The setting runs on its own thread so the test can step the clock while it waits.
        std::thread waiting([&] {
            answer = RunDeviceSetting(MakeSettingRequest(kDeviceSearchCommandReset, texts), 7000,
                                      search.setup);
            answered = true;
        });
        // The time-out runs on the program's clock.
        if (c.silent) {
            // mac - 0x10 is the case's number, 1 to 5, and one request reaches the responder per
            // case. On the fifth case this therefore waits for the fifth request.
            EXPECT_TRUE(search.responder.WaitForReceived(static_cast<size_t>(mac - 0x10),
                                                         std::chrono::seconds(5)));
            EXPECT_TRUE(clock.WaitForPollingWaits(1));
            // 6999 leaves the 7000 ms wait one millisecond short, so the run must still be
            // waiting. The last millisecond ends it.
            clock.Advance(6999);
            EXPECT_TRUE(clock.WaitForPollingWaits(1));  // it has looked at the clock since
            EXPECT_FALSE(answered);
            clock.Advance(1);
        }
        // Cases that get an answer end without any clock movement.
        waiting.join();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->outcome, c.outcome) << int(mac);
        EXPECT_EQ(answer->resultCode, c.code) << int(mac);
    }
}

TEST_F(DeviceSearchExchangeTest, AStoppedSearchEndsAtOnce) {
    // A 60 s quiet time means only the stop can end this search during the test.
    search.setup.searchQuietMs = 60000;
    std::stop_source stop;
    std::optional<DeviceSearchEnd> end;
    std::thread searching([&] { end = RunDeviceSearch(search.setup, stop.get_token(), nullptr); });
    // Waiting for the request makes sure the stop comes while the search listens, not before it
    // has started.
    ASSERT_TRUE(search.responder.WaitForReceived(1, std::chrono::seconds(5)));
    stop.request_stop();
    searching.join();
    EXPECT_EQ(end, DeviceSearchEnd::kStopped);
}

}  // namespace
