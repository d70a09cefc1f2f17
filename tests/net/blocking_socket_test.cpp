/*
 * These tests exercise CBlockingSocket and CSocketAddress over real loopback sockets. A Listener
 * opens a listening port that the test connects to with ConnectTo, and it accepts the server end
 * on request, so the test holds a raw peer descriptor for send, recv and shutdown. OperationOf
 * runs an action and returns the m_strOperation of any CBlockingSocketException, or an empty
 * string if none is thrown, so each failure is identified by its operation text. Waits are checked
 * against the peer's behaviour, against a stop token, and against the program clock replaced by a
 * TestClock.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ClosedPort.h"
#include "net/BlockingSocket.h"
#include "net/LocalIPAddress.h"
#include "platform/Clock.h"

namespace {

// A listening TCP socket on a free port of 127.0.0.1 that accepts on request.
class Listener {
  public:
    Listener() {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // With the address's port left at 0, bind lets the kernel choose a free port, and
        // getsockname then reads back which port it chose.
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_fd, 4);
        socklen_t length = sizeof address;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        // The port comes back in network byte order, so ntohs turns it into the number the tests
        // connect to.
        m_port = ntohs(address.sin_port);
    }
    ~Listener() {
        // Every accepted descriptor is closed before the listening one.
        for (int fd : m_accepted) close(fd);
        close(m_fd);
    }
    int Accept() {
        // Accept waits for a pending connection; ConnectTo has already completed the handshake,
        // which the backlog queues, so it returns at once.
        int fd = accept(m_fd, nullptr, nullptr);
        m_accepted.push_back(fd);
        return fd;
    }
    int Port() const { return m_port; }

  private:
    int m_fd = -1;
    int m_port = 0;
    std::vector<int> m_accepted;
};

// The action's exception is turned into its operation name, so a test can compare it with text
// such as "Connect" or "Send timeout".
std::string OperationOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const CBlockingSocketException& e) {
        return e.m_strOperation;
    }
    return "";
}

void ConnectTo(CBlockingSocket& socket, int port) {
    socket.Create(CBlockingSocket::kStream);
    // The connect waits at most 5 seconds.
    socket.Connect(CSocketAddress("127.0.0.1", port), 5);
}

// F_GETFD returns −1 on a descriptor that is not open.
bool IsOpenDescriptor(int fd) { return fcntl(fd, F_GETFD) != -1; }

}  // namespace

TEST(SocketAddress, FromTextAndDefault) {
    CSocketAddress address("192.168.1.10", 8080);
    EXPECT_EQ(address.sin_family, AF_INET);
    EXPECT_EQ(address.sin_port, htons(8080));
    EXPECT_EQ(address.GetIPAddress(), 0xC0A8010Au);
    // Text that does not parse gives all ones (INADDR_NONE); a default-built address gives 0.
    EXPECT_EQ(CSocketAddress("not an address", 1).GetIPAddress(), 0xFFFFFFFFu);
    EXPECT_EQ(CSocketAddress().GetIPAddress(), 0u);
}

TEST(BlockingSocket, WithoutSocketReceiveFailsAndCloseIsHarmless) {
    CBlockingSocket socket;
    char buffer[4];
    // Without a created socket, Receive returns −1, and repeated Close and Cleanup calls throw
    // nothing.
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 0), -1);
    EXPECT_NO_THROW(socket.Close());
    EXPECT_NO_THROW(socket.Close());
    EXPECT_NO_THROW(socket.Cleanup());
}

TEST(BlockingSocket, FailedCreateLeavesNoSocket) {
    CBlockingSocket socket;
    // An unknown type, 99, makes Create throw, and the handle stays kNoSocket.
    EXPECT_EQ(OperationOf([&] { socket.Create(99); }), "Create");
    EXPECT_EQ(socket.m_hSocket, CBlockingSocket::kNoSocket);
    EXPECT_NO_THROW(socket.Cleanup());
}

TEST(BlockingSocket, ExchangesBytesAndSeesThePeerClose) {
    Listener listener;
    CBlockingSocket socket;
    ConnectTo(socket, listener.Port());
    EXPECT_EQ(socket.m_bConnected, 1);
    int peer = listener.Accept();

    EXPECT_EQ(socket.SendAll("hello", 5, 1), 5);
    char buffer[16] = {};
    ASSERT_EQ(recv(peer, buffer, sizeof buffer, 0), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");

    // An empty send still goes out as one call and succeeds.
    EXPECT_EQ(socket.SendAll("", 0, 1), 0);

    ASSERT_EQ(send(peer, "abc", 3, 0), 3);
    // Receive returns what is waiting, up to the buffer size: the 3 bytes the peer sent.
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 1), 3);
    // Nothing more is waiting: a zero-second wait polls and fails at once.
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 0), -1);

    // After the peer's shutdown the read sees end of stream, and Receive returns −1.
    shutdown(peer, SHUT_RDWR);
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 1), -1);
    socket.Close();
    EXPECT_EQ(socket.m_bConnected, 0);
    EXPECT_EQ(socket.m_hSocket, CBlockingSocket::kNoSocket);
}

TEST(BlockingSocket, PeerThatNeverReadsGivesSendTimeout) {
    Listener listener;
    CBlockingSocket socket;
    ConnectTo(socket, listener.Port());
    listener.Accept();
    // 256 sends of 1 MiB each bound the loop; the loopback buffers fill long before the last one.
    const std::string chunk(1 << 20, 'x');
    // Zero-second waits: once both socket buffers are full the next wait times out.
    EXPECT_EQ(OperationOf([&] {
                  for (int i = 0; i < 256; ++i) socket.SendAll(chunk.data(), int(chunk.size()), 0);
              }),
              "Send timeout");
}

TEST(BlockingSocket, ConnectToClosedPortFails) {
    CBlockingSocket socket;
    socket.Create(CBlockingSocket::kStream);
    EXPECT_EQ(
        OperationOf([&] { socket.Connect(CSocketAddress("127.0.0.1", ClosedLoopbackPort()), 5); }),
        "Connect");
    EXPECT_EQ(socket.m_bConnected, 0);
}

TEST(BlockingSocket, StopRequestEndsBlockedWaitsAtOnce) {
    struct Case {
        const char* name;
        std::function<std::string(CBlockingSocket&)> blockedCall;
        std::string expected;
    };
    const std::string chunk(1 << 20, 'x');
    // A blocked Receive ends with −1 returned as text, while a blocked SendAll throws "Send".
    const Case cases[] = {
        {"receive",
         [](CBlockingSocket& s) {
             char buffer[8];
             return std::to_string(s.Receive(buffer, sizeof buffer, 60));
         },
         "-1"},
        {"send",
         [&chunk](CBlockingSocket& s) {
             return OperationOf([&] {
                 for (;;) s.SendAll(chunk.data(), int(chunk.size()), 60);
             });
         },
         "Send"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Listener listener;
        std::stop_source stop;
        CBlockingSocket socket(stop.get_token());
        ConnectTo(socket, listener.Port());
        listener.Accept();
        auto result = std::async(std::launch::async, [&] { return c.blockedCall(socket); });
        // The call is blocked (the peer neither sends nor reads) until the stop arrives.
        EXPECT_EQ(result.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        stop.request_stop();
        // Both calls wait up to 60 s, yet must return within 5 s of the stop.
        ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_EQ(result.get(), c.expected);
    }
}

TEST(BlockingSocket, TimeOutsRunOnTheProgramClock) {
    ormidon::TestClock clock;
    ormidon::ScopedClockOverride useClock(clock);
    Listener listener;
    CBlockingSocket socket;
    ConnectTo(socket, listener.Port());
    listener.Accept();
    auto result = std::async(std::launch::async, [&] {
        char buffer[8];
        return socket.Receive(buffer, sizeof buffer, 15);
    });
    // Real time does not end the wait; the clock passing the 15 s does.
    EXPECT_TRUE(clock.WaitForPollingWaits(1));
    // 14 999 ms is one millisecond short of the 15-second wait; the next 1 ms reaches it.
    clock.Advance(14999);
    EXPECT_TRUE(clock.WaitForPollingWaits(1));  // it has looked at the clock since
    EXPECT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    clock.Advance(1);
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(result.get(), -1);
}

TEST(BlockingSocket, StoppedSocketRefusesToConnect) {
    Listener listener;
    std::stop_source stop;
    // The stop is requested before the socket is built, so Connect throws even though the listener
    // is open.
    stop.request_stop();
    CBlockingSocket socket(stop.get_token());
    socket.Create(CBlockingSocket::kStream);
    EXPECT_EQ(OperationOf([&] { socket.Connect(CSocketAddress("127.0.0.1", listener.Port()), 5); }),
              "Connect");
}

TEST(BlockingSocket, DestructorClosesTheSocket) {
    int fd;
    {
        CBlockingSocket socket;
        socket.Create(CBlockingSocket::kStream);
        // The descriptor number is kept so it can be checked after the socket's scope ends.
        fd = socket.m_hSocket;
        EXPECT_TRUE(IsOpenDescriptor(fd));
    }
    EXPECT_FALSE(IsOpenDescriptor(fd));
}

TEST(BlockingSocket, DatagramToDestinationAddress) {
    CBlockingSocket receiver;
    receiver.Create(CBlockingSocket::kDatagram);
    // Port 0 makes the kernel choose the port, which getsockname then reads back.
    receiver.Bind(CSocketAddress("127.0.0.1", 0));
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(receiver.m_hSocket, reinterpret_cast<sockaddr*>(&bound), &length);

    CBlockingSocket sender;
    sender.Create(CBlockingSocket::kDatagram);
    EXPECT_EQ(sender.SetSockOpt(), 0);
    // Sendto sends to m_DestAddress, so the receiver's port is set there first.
    sender.m_DestAddress = CSocketAddress("127.0.0.1", ntohs(bound.sin_port));
    EXPECT_EQ(sender.Sendto("ping", 4, 0), 4);
    char buffer[8];
    EXPECT_EQ(receiver.Receive(buffer, sizeof buffer, 2), 4);
}

TEST(BlockingSocket, HostNameLookup) {
    CSocketAddress address = CBlockingSocket::GetHostByName("localhost", 81);
    EXPECT_EQ(address.GetIPAddress() >> 24, 127u);
    EXPECT_EQ(address.sin_port, htons(81));
    // An empty host name makes the lookup throw "GetHostByName".
    EXPECT_EQ(OperationOf([] { CBlockingSocket::GetHostByName("", 81); }), "GetHostByName");
}

TEST(LocalIPAddress, IsADottedAddressButNeverTheHostNameLoopback) {
    char text[16] = {};
    GetLocalIPAddress(text);
    in_addr parsed{};
    ASSERT_EQ(inet_pton(AF_INET, text, &parsed), 1) << text;
    // The text must parse as an IPv4 address and must not be 127.0.1.1.
    EXPECT_STRNE(text, "127.0.1.1");
}
