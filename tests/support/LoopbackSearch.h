#pragma once
// The device search on loopback: free UDP ports, a search setup that broadcasts to
// 127.255.255.255 from 127.0.0.1, a simulated responder answering it, and raw datagrams
// sent straight to the answer port.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <thread>

#include "net/DeviceSearchExchange.h"
#include "platform/Clock.h"
#include "sim/SearchResponder.h"

namespace ormidon::test {

// A UDP port of any local address that nobody held a moment ago.
inline uint16_t FreeUdpPort() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Sends `bytes` as one datagram to 127.0.0.1:`port`.
inline void SendDatagram(uint16_t port, std::span<const uint8_t> bytes) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(port);
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
    close(fd);
}

// A responder on 127.255.255.255 and a setup that searches it: free ports, short times.
struct LoopbackSearch {
    sim::SearchResponder responder;
    DeviceSearchSetup setup;

    bool Start() {
        setup.destination = "127.255.255.255";
        setup.localAddress = "127.0.0.1";
        setup.sourcePort = 0;
        setup.answerPort = FreeUdpPort();
        setup.searchQuietMs = 300;
        setup.searchLimitMs = 5000;
        setup.setWaitMs = 2000;
        setup.resetWaitMs = 2000;
        sim::SearchResponder::Setup where;
        where.port = 0;
        where.answerPort = setup.answerPort;
        if (!responder.Start(where)) return false;
        setup.destinationPort = responder.Port();
        return true;
    }
};

// The waits of the searches and settings on a test clock that runs on only once the
// responder has taken a request that came after Arm() and has sent every answer it had to
// give, and the searcher sleeps in its wait with the clock's present time seen: each answer
// is then in the searcher's socket, which a wait reads before it times out, so the clock ends
// only the waits for answers that never come, however slowly the machine runs, one step at
// a time. Arm before each search or setting is started. A request that never reaches the
// responder lets the clock run on after 10 s, so the test fails on what it finds rather than
// waiting for good.
class SearchClock {
  public:
    explicit SearchClock(const sim::SearchResponder& responder, uint32_t stepMs = 50)
        : responder_(responder), stepMs_(stepMs) {}
    SearchClock(const SearchClock&) = delete;
    SearchClock& operator=(const SearchClock&) = delete;

    // The clock stands still until the responder has answered a request it takes from now.
    void Arm() {
        armedTill_ = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        armedAt_ = responder_.Received();
    }

  private:
    void Step(const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::size_t armedAt = armedAt_.load();
            if (armedAt == kUnarmed) continue;
            const bool answered = responder_.Received() > armedAt && responder_.Answered();
            if ((answered || std::chrono::steady_clock::now() > armedTill_.load()) &&
                clock_.WaitForPollingWaits(1, 0)) {
                clock_.Advance(stepMs_);
            }
        }
    }

    static constexpr std::size_t kUnarmed = std::numeric_limits<std::size_t>::max();
    const sim::SearchResponder& responder_;
    const uint32_t stepMs_;
    TestClock clock_;
    ScopedClockOverride useClock_{clock_};
    std::atomic<std::size_t> armedAt_{kUnarmed};
    std::atomic<std::chrono::steady_clock::time_point> armedTill_{};
    // Last: it stops, and is joined, before the clock goes.
    std::jthread stepper_{[this](std::stop_token stop) { Step(stop); }};
};

inline sim::SearchDevice MakeDevice(uint8_t lastMacByte, uint8_t typeLetter, uint8_t lastAddress,
                                    uint16_t webPort) {
    sim::SearchDevice device;
    device.mac = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, lastMacByte};
    device.typeLetter = typeLetter;
    device.address = {192, 168, 1, lastAddress};
    // A stand-in for a device of a real network, which takes any address it is given.
    device.loopbackOnly = false;
    device.webPort = webPort;
    return device;
}

}  // namespace ormidon::test
