#pragma once
// Sockets of 127.0.0.1 for the simulator's own tests: free ports, bound sockets and search
// requests sent to the loopback broadcast address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace simtest {

inline uint16_t BoundPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A socket bound to a free port of 127.0.0.1; -1 when that fails.
inline int LoopbackSocket(int type = SOCK_DGRAM) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends one 76-byte request to the loopback broadcast address, port `port`, from 127.0.0.1.
inline bool Broadcast(uint16_t port, const uint8_t (&request)[76]) {
    const int sender = LoopbackSocket();
    if (sender < 0) return false;
    const int on = 1;
    setsockopt(sender, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(0x7FFFFFFF);  // 127.255.255.255
    target.sin_port = htons(port);
    const ssize_t sent = sendto(sender, request, sizeof request, 0,
                                reinterpret_cast<sockaddr*>(&target), sizeof target);
    close(sender);
    return sent == static_cast<ssize_t>(sizeof request);
}

inline bool Broadcast(const std::string& port, const uint8_t (&request)[76]) {
    return Broadcast(static_cast<uint16_t>(std::stoi(port)), request);
}

// A port of 127.0.0.1 free a moment ago.
inline uint16_t FreePort(int type = SOCK_DGRAM) {
    const int fd = LoopbackSocket(type);
    const uint16_t port = fd >= 0 ? BoundPort(fd) : 0;
    if (fd >= 0) close(fd);
    return port;
}

}  // namespace simtest
