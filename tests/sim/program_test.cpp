#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../support/TempFolder.h"
#include "LoopbackSockets.h"
#include "RawHttp.h"

namespace {

using simtest::BoundPort;
using simtest::Broadcast;
using simtest::FreePort;
using simtest::LoopbackSocket;

// Runs ormidon-sim with `arguments`; its first line of output, or empty when it printed none.
// Its output goes through a pipe that holds `pipeBytes` (0: the system's default).
struct SimProcess {
    pid_t pid = -1;
    FILE* output = nullptr;
    std::string firstLine;

    explicit SimProcess(std::vector<std::string> arguments, int pipeBytes = 0) {
        const char* folder = std::getenv("ORMIDON_PROGRAM_DIR");
        if (folder == nullptr) return;
        const std::string program = std::string(folder) + "/ormidon-sim";
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) return;
        if (pipeBytes > 0) fcntl(pipeEnds[0], F_SETPIPE_SZ, pipeBytes);
        pid = fork();
        if (pid == 0) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            dup2(pipeEnds[1], STDERR_FILENO);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(pipeEnds[1]);
        output = fdopen(pipeEnds[0], "r");
        // Unbuffered, so a poll of the pipe tells whether a line is there.
        if (output != nullptr) setvbuf(output, nullptr, _IONBF, 0);
        char line[512] = {};
        if (output != nullptr && fgets(line, sizeof line, output) != nullptr) firstLine = line;
    }
    ~SimProcess() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (output != nullptr) fclose(output);
    }
    // The next printed line that contains `text`; empty when none came within `boundMs`.
    std::string LineWith(const std::string& text, int boundMs = 5000) {
        char line[1024];
        pollfd ready{fileno(output), POLLIN, 0};
        while (output != nullptr && poll(&ready, 1, boundMs) == 1 &&
               fgets(line, sizeof line, output) != nullptr) {
            if (std::string(line).find(text) != std::string::npos) return line;
        }
        return {};
    }
    unsigned Port() const {
        unsigned port = 0;
        return std::sscanf(firstLine.c_str(), "ormidon-sim listening on 127.0.0.1:%u", &port) == 1
                   ? port
                   : 0;
    }
    // Sends `signal` and waits at most `bound` for the end; its wait status, or none when it
    // did not end in time (it is then killed).
    std::optional<int> EndWith(int signal, std::chrono::milliseconds bound) {
        if (pid <= 0) return std::nullopt;
        const int end = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        kill(pid, signal);
        pollfd ended{end, POLLIN, 0};
        const bool inTime = end >= 0 && poll(&ended, 1, static_cast<int>(bound.count())) == 1;
        if (end >= 0) close(end);
        if (!inTime) kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return inTime ? std::optional<int>(status) : std::nullopt;
    }
};

}  // namespace

// The ormidon-sim program starts from the build and answers a login from any HTTP client.
TEST(SimProgram, StartsAnswersALoginAndEndsOnSigterm) {
    const char* folder = std::getenv("ORMIDON_PROGRAM_DIR");
    ASSERT_NE(folder, nullptr);
    const std::string program = std::string(folder) + "/ormidon-sim";

    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        execl(program.c_str(), program.c_str(), "--port", "0", "--product", "N27V", "--user",
              "op:pw:20", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    FILE* lines = fdopen(output[0], "r");
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, lines), nullptr);
    unsigned port = 0;
    ASSERT_EQ(std::sscanf(line, "ormidon-sim listening on 127.0.0.1:%u", &port), 1) << line;

    auto exchange = simtest::Get(static_cast<uint16_t>(port), "/Login.cgi?Username=op&Password=pw");
    EXPECT_EQ(simtest::StatusLineOf(exchange.reply), "HTTP/1.1 200 OK");
    EXPECT_NE(exchange.reply.find("Product-ID=N27V;"), std::string::npos);

    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    fclose(lines);
}

// Every product the client knows starts, with the PTZ cameras it was given on its bus; a
// product it does not know, or a malformed camera, is refused with the usage.
TEST(SimProgram, StartsAsEveryProductWithItsPtzCameras) {
    ASSERT_NE(std::getenv("ORMIDON_PROGRAM_DIR"), nullptr);
    for (const char* product : {"P51K", "P53K", "P55K", "P62K", "T18D", "N27V", "N25V", "N23V"}) {
        SimProcess sim({"--port", "0", "--product", product, "--firmware", "1080", "--capability",
                        "3", "--user", "op:pw:30", "--ptz", "1", "--ptz", "7:1:1"});
        const unsigned port = sim.Port();
        ASSERT_NE(port, 0u) << product << ": " << sim.firstLine;
        const std::string cookie = simtest::LogIn(static_cast<uint16_t>(port), "op", "pw");
        ASSERT_FALSE(cookie.empty()) << product;
        const auto info =
            simtest::Get(static_cast<uint16_t>(port), "/Login.cgi?Username=op&Password=pw");
        EXPECT_NE(info.reply.find(std::string("Product-ID=") + product + ";"), std::string::npos);
        EXPECT_NE(info.reply.find("Firmware-Version=1080;"), std::string::npos);
        const auto ptz =
            simtest::Get(static_cast<uint16_t>(port), "/PTZReset.cgi?Cookie=" + cookie);
        EXPECT_EQ(simtest::BodyOf(ptz.reply),
                  "SLAVENUM=2;SID=1;STYPE=1;SPROTOCOL=0;SID=7;STYPE=1;SPROTOCOL=1;")
            << product;
        // The capability word sits at offset 20 of "INF".
        const auto inf = simtest::Get(static_cast<uint16_t>(port),
                                      "/GetSysCfg.cgi?Option=INF&Size=44&Cookie=" + cookie);
        const std::string section = simtest::BodyOf(inf.reply);
        ASSERT_EQ(section.size(), 44u) << product;
        EXPECT_EQ(section.substr(20, 4), std::string("\x03\0\0\0", 4)) << product;
    }
    for (const char* bad : {"--product=X", "--ptz=0", "--ptz=3:1:2", "--ptz=3:1:0:4", "--ptz=a"}) {
        const std::string option(bad);
        const std::size_t equals = option.find('=');
        SimProcess sim({"--port", "0", option.substr(0, equals), option.substr(equals + 1)});
        EXPECT_EQ(sim.Port(), 0u) << bad;
        EXPECT_EQ(sim.firstLine.rfind("usage:", 0), 0u) << bad << ": " << sim.firstLine;
    }
}

// With --search the program answers a search on the loopback broadcast address: this recorder
// first, at its own address and web port, then two more devices.
TEST(SimProgram, AnswersASearchOnTheLoopbackBroadcast) {
    const char* folder = std::getenv("ORMIDON_PROGRAM_DIR");
    ASSERT_NE(folder, nullptr);
    const std::string program = std::string(folder) + "/ormidon-sim";

    // The answers' port is held from the start; the search port is found free and let go.
    const int answers = LoopbackSocket();
    ASSERT_GE(answers, 0);
    const std::string searchPort = std::to_string(FreePort());
    const std::string answerPort = std::to_string(BoundPort(answers));

    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        execl(program.c_str(), program.c_str(), "--port", "0", "--search", searchPort.c_str(),
              "--search-answer-port", answerPort.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    FILE* lines = fdopen(output[0], "r");
    char line[512] = {};
    unsigned webPort = 0;
    bool listening = false;
    while (fgets(line, sizeof line, lines) != nullptr) {
        std::sscanf(line, "ormidon-sim listening on 127.0.0.1:%u", &webPort);
        if (std::string(line).rfind("search responder on 127.255.255.255:", 0) == 0) {
            listening = true;
            break;
        }
    }
    ASSERT_TRUE(listening);

    uint8_t request[76] = {};
    std::memcpy(request, "KX_SEARCH", 9);
    request[16] = 1;
    ASSERT_TRUE(Broadcast(searchPort, request));

    std::vector<std::vector<uint8_t>> received;
    pollfd wait{answers, POLLIN, 0};
    while (received.size() < 3 && poll(&wait, 1, 5000) == 1) {
        uint8_t buffer[128];
        const ssize_t n = recv(answers, buffer, sizeof buffer, 0);
        if (n > 0) received.emplace_back(buffer, buffer + n);
    }
    ASSERT_EQ(received.size(), 3u);
    for (const auto& answer : received) EXPECT_EQ(answer.size(), 76u);
    EXPECT_EQ(std::vector<uint8_t>(received[0].begin() + 56, received[0].begin() + 60),
              (std::vector<uint8_t>{127, 0, 0, 1}));
    EXPECT_EQ(received[0][72] | received[0][73] << 8, static_cast<int>(webPort));
    // Every datagram is printed.
    ASSERT_NE(fgets(line, sizeof line, lines), nullptr);
    EXPECT_EQ(std::string(line).rfind("search: from 127.0.0.1:", 0), 0u) << line;

    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    fclose(lines);
    close(answers);
}

// Every command the program receives is printed as one line, its path and parameters and,
// when it has one, its body; so the demo shows that PTZ, colour and zoom commands arrive.
// Passwords show as "***" and the session cookie by its first 4 characters only.
TEST(SimProgram, PrintsEveryCommandItReceivesWithoutItsSecrets) {
    SimProcess sim({"--port", "0", "--product", "P55K", "--user", "op:Secret7:30"});
    const uint16_t port = static_cast<uint16_t>(sim.Port());
    ASSERT_NE(port, 0u) << sim.firstLine;
    std::vector<std::string> lines;
    const auto expect = [&](const std::string& text) {
        lines.push_back(sim.LineWith(text));
        EXPECT_NE(lines.back(), "") << text;
    };
    // The lines of the start come first: the program serves already while it prints them.
    expect("account: user \"op\" password *** level 30");
    const std::string cookie = simtest::LogIn(port, "op", "Secret7");
    ASSERT_GT(cookie.size(), 4u);
    const std::string shown = cookie.substr(0, 4) + "***";
    simtest::Get(port, "/SetColor.cgi?Cookie=" + cookie + "&Bright=40&Contrast=50");
    simtest::Get(port, "/RS485Cmd.cgi?Cookie=" + cookie, std::string("\xA0\x01\x02", 3));
    // A settings section may hold a password: its bytes are not printed.
    simtest::Get(port, "/SetSysCfg.cgi?Cookie=" + cookie + "&Option=5",
                 std::string("FTPUSER\0Secret7\0", 16));
    simtest::Get(port, "/SearchPlayBack.cgi?searchType=time&Cookie=" + cookie + "&hddNum=ALL");
    simtest::Get(port, "/Getvideo.cgi?Fake=1&Cookie=" + cookie.substr(0, 4));

    expect("command: /Login.cgi?Username=op&Password=***\n");
    expect("command: /SetColor.cgi?Cookie=" + shown + "&Bright=40&Contrast=50\n");
    expect("command: /RS485Cmd.cgi?Cookie=" + shown + " body 3 bytes a00102\n");
    expect("command: /SetSysCfg.cgi?Cookie=" + shown + "&Option=5 body 16 bytes\n");
    expect("command: /SearchPlayBack.cgi?searchType=time&Cookie=" + shown + "&hddNum=ALL\n");
    expect("playback search: /SearchPlayBack.cgi?searchType=time&Cookie=" + shown +
           "&hddNum=ALL\n");
    expect("command: /Getvideo.cgi?Fake=1&Cookie=***\n");
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("Secret7"), std::string::npos) << line;
        EXPECT_EQ(line.find("53656372657437"), std::string::npos) << line;  // "Secret7" as hex
        EXPECT_EQ(line.find(cookie), std::string::npos) << line;
    }
}

// With --setting the program listens at the loopback address and port that the client's
// Setting.ini names; any other address there gives 127.0.0.1. --address takes a loopback
// address only, and options given later win.
TEST(SimProgram, ListensWhereTheClientsSettingPointsIt) {
    ormidon::test::TempFolder folder;
    const std::string setting = (folder / "Setting.ini").string();
    const auto portOf = [](const std::string& firstLine, const std::string& address) {
        unsigned port = 0;
        const std::string format = "ormidon-sim listening on " + address + ":%u";
        return std::sscanf(firstLine.c_str(), format.c_str(), &port) == 1 ? port : 0u;
    };

    const uint16_t free = FreePort(SOCK_STREAM);
    ormidon::test::WriteFile(setting, "[Ormidon]\r\nServer Name=127.0.0.7\r\nServerPort=" +
                                          std::to_string(free) + "\r\nUsername=op\r\n");
    {
        const int answers = LoopbackSocket();
        ASSERT_GE(answers, 0);
        const std::string searchPort = std::to_string(FreePort());
        SimProcess sim({"--setting", setting, "--user", "op:pw:30", "--search", searchPort,
                        "--search-answer-port", std::to_string(BoundPort(answers))});
        ASSERT_EQ(portOf(sim.firstLine, "127.0.0.7"), free) << sim.firstLine;
        // A GET there; the reply's body.
        const auto get = [free](const std::string& target) {
            const int client = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in there{};
            there.sin_family = AF_INET;
            there.sin_addr.s_addr = htonl(0x7F000007);
            there.sin_port = htons(free);
            std::string reply;
            const std::string request = "GET " + target + " HTTP/1.1\r\n\r\n";
            if (connect(client, reinterpret_cast<sockaddr*>(&there), sizeof there) == 0 &&
                send(client, request.data(), request.size(), MSG_NOSIGNAL) > 0) {
                reply = simtest::BodyOf(simtest::ReadUntilClosed(client, 5000).reply);
            }
            close(client);
            return reply;
        };
        const std::string login = get("/Login.cgi?Username=op&Password=pw");
        const std::size_t id = login.find("Session-ID=");
        ASSERT_NE(id, std::string::npos) << login;
        const std::string cookie = login.substr(id + 11, login.find(';', id) - id - 11);
        // The Network page and the device search show the recorder where it is.
        const std::string ip = get("/GetSysCfg.cgi?Option=IP&Size=24&Cookie=" + cookie);
        ASSERT_EQ(ip.size(), 24u);
        EXPECT_EQ(ip.substr(4, 4), std::string("\x7F\0\0\x07", 4));
        EXPECT_EQ(static_cast<uint8_t>(ip[0x10]) | static_cast<uint8_t>(ip[0x11]) << 8, free);
        ASSERT_NE(sim.LineWith("search responder on"), "");
        uint8_t search[76] = {};
        std::memcpy(search, "KX_SEARCH", 9);
        search[16] = 1;
        ASSERT_TRUE(Broadcast(searchPort, search));
        uint8_t answer[128] = {};
        pollfd wait{answers, POLLIN, 0};
        ASSERT_EQ(poll(&wait, 1, 5000), 1);
        ASSERT_EQ(recv(answers, answer, sizeof answer, 0), 76);
        EXPECT_EQ(std::vector<uint8_t>(answer + 56, answer + 60),
                  (std::vector<uint8_t>{127, 0, 0, 7}));
        EXPECT_EQ(answer[72] | answer[73] << 8, free);
        close(answers);
    }
    {
        // A port given after the file wins over the file's.
        SimProcess sim({"--setting", setting, "--port", "0"});
        EXPECT_NE(portOf(sim.firstLine, "127.0.0.7"), 0u) << sim.firstLine;
        EXPECT_NE(portOf(sim.firstLine, "127.0.0.7"), free) << sim.firstLine;
    }
    ormidon::test::WriteFile(
        setting, "[Ormidon]\nServer Name=192.168.1.10\nServerPort=" + std::to_string(free) + "\n");
    {
        SimProcess sim({"--address", "127.0.0.9", "--setting", setting});
        EXPECT_EQ(portOf(sim.firstLine, "127.0.0.1"), free) << sim.firstLine;
    }
    {
        SimProcess sim({"--setting", setting, "--address", "127.0.0.9", "--port", "0"});
        EXPECT_NE(portOf(sim.firstLine, "127.0.0.9"), 0u) << sim.firstLine;
    }
    for (const char* bad : {"192.168.1.10", "127.0.0", "localhost"}) {
        SimProcess sim({"--address", bad, "--port", "0"});
        EXPECT_EQ(sim.firstLine.rfind("usage:", 0), 0u) << bad << ": " << sim.firstLine;
    }
    SimProcess missing({"--setting", (folder / "none.ini").string(), "--port", "0"});
    EXPECT_EQ(missing.firstLine.rfind("ormidon-sim: cannot read", 0), 0u) << missing.firstLine;
}

// A search's set request to this recorder's MAC moves the recorder: it answers at the new
// loopback address and port as well.
TEST(SimProgram, FollowsAnAddressSetBySearch) {
    const int answers = LoopbackSocket();
    ASSERT_GE(answers, 0);
    const std::string searchPort = std::to_string(FreePort());
    SimProcess sim({"--port", "0", "--mac", "02005E102030", "--user", "op:pw:30", "--search",
                    searchPort, "--search-answer-port", std::to_string(BoundPort(answers))});
    ASSERT_NE(sim.Port(), 0u) << sim.firstLine;
    ASSERT_NE(sim.LineWith("search responder on"), "");

    const uint16_t newPort = FreePort(SOCK_STREAM);
    uint8_t request[76] = {};
    std::memcpy(request, "KX_SET_IP", 9);
    request[16] = 2;
    const uint8_t mac[6] = {0x02, 0x00, 0x5E, 0x10, 0x20, 0x30};
    std::memcpy(request + 18, mac, 6);
    std::memcpy(request + 24, "op", 2);
    std::memcpy(request + 40, "pw", 2);
    const uint8_t settings[16] = {127, 0, 0, 9, 255, 0, 0, 0, 127, 0, 0, 1, 127, 0, 0, 1};
    std::memcpy(request + 56, settings, sizeof settings);
    request[72] = static_cast<uint8_t>(newPort & 0xFF);
    request[73] = static_cast<uint8_t>(newPort >> 8);
    ASSERT_TRUE(Broadcast(searchPort, request));
    EXPECT_NE(
        sim.LineWith("search: the recorder now listens on 127.0.0.9:" + std::to_string(newPort)),
        "");
    // The request is printed with its password field masked, once it was acted on.
    std::string printed;
    for (std::size_t i = 0; i < sizeof request; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", request[i]);
        printed += i >= 40 && i < 56 ? "**" : two;
    }
    EXPECT_NE(sim.LineWith(" 76 bytes " + printed + "\n"), "");

    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in moved{};
    moved.sin_family = AF_INET;
    moved.sin_addr.s_addr = htonl(0x7F000009);
    moved.sin_port = htons(newPort);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&moved), sizeof moved), 0);
    const std::string login = "GET /Login.cgi?Username=op&Password=pw HTTP/1.1\r\n\r\n";
    ASSERT_EQ(send(client, login.data(), login.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(login.size()));
    const simtest::Exchange reply = simtest::ReadUntilClosed(client, 5000);
    EXPECT_EQ(simtest::StatusLineOf(reply.reply), "HTTP/1.1 200 OK");
    close(client);
    close(answers);
}

// A setting that would send the client off this computer is refused, by either way in, with a
// printed line that says why; the recorder stays where it is.
TEST(SimProgram, PrintsWhyItRefusesAnAddressOffThisComputer) {
    const int answers = LoopbackSocket();
    ASSERT_GE(answers, 0);
    const std::string searchPort = std::to_string(FreePort());
    SimProcess sim({"--port", "0", "--mac", "02005E102030", "--search", searchPort,
                    "--search-answer-port", std::to_string(BoundPort(answers))});
    ASSERT_NE(sim.Port(), 0u) << sim.firstLine;
    ASSERT_NE(sim.LineWith("search responder on"), "");
    const auto port = static_cast<uint16_t>(sim.Port());

    const std::string cookie = simtest::LogIn(port);
    ASSERT_FALSE(cookie.empty());
    std::string ip =
        simtest::BodyOf(simtest::Get(port, "/GetSysCfg.cgi?Option=IP&Cookie=" + cookie).reply);
    ASSERT_EQ(ip.size(), 24u);
    ip.replace(4, 4, std::string("\x0A\x00\x00\x05", 4));
    const auto write = simtest::Get(port, "/SetSysCfg.cgi?Option=IP&Cookie=" + cookie, ip);
    EXPECT_EQ(simtest::StatusLineOf(write.reply), "HTTP/1.1 400 Bad Request");
    EXPECT_NE(sim.LineWith("refused /SetSysCfg.cgi Option=IP: address 10.0.0.5; the simulated "
                           "recorder takes only 127.x.x.x addresses"),
              "");

    uint8_t request[76] = {};
    std::memcpy(request, "KX_SET_IP", 9);
    request[16] = 2;
    const uint8_t mac[6] = {0x02, 0x00, 0x5E, 0x10, 0x20, 0x30};
    std::memcpy(request + 18, mac, 6);
    std::memcpy(request + 24, "admin", 5);
    std::memcpy(request + 40, "admin", 5);
    const uint8_t settings[16] = {192, 168, 1, 20, 255, 255, 255, 0, 192, 168, 1, 1, 8, 8, 8, 8};
    std::memcpy(request + 56, settings, sizeof settings);
    request[72] = 0x90;  // 8080
    request[73] = 0x1F;
    ASSERT_TRUE(Broadcast(searchPort, request));
    EXPECT_NE(sim.LineWith("search: refused the setting of 02:00:5e:10:20:30: address "
                           "192.168.1.20; the simulated recorder takes only 127.x.x.x addresses"),
              "");
    pollfd wait{answers, POLLIN, 0};
    ASSERT_EQ(poll(&wait, 1, 5000), 1);
    uint8_t answer[128];
    ASSERT_EQ(recv(answers, answer, sizeof answer, 0), 76);
    EXPECT_EQ(answer[17], 3);  // neither done nor a refused account
    EXPECT_EQ(std::vector<uint8_t>(answer + 56, answer + 60), (std::vector<uint8_t>{127, 0, 0, 1}));
    close(answers);
}

// SIGTERM and SIGINT end the program in every state it may be in, within the bound that the
// demo gives it before it ends it by force, and leave every port it listened on free for the
// next recorder: after a new web port or address, during a backup download or a firmware
// upload, with a client that stopped reading, and with a reader of its printed lines that
// stopped reading (its serving threads used to wait there, beyond the reach of the stop).
TEST(SimProgram, EndsOnASignalInEveryStateAndFreesItsPorts) {
    ASSERT_NE(std::getenv("ORMIDON_PROGRAM_DIR"), nullptr);
    constexpr std::chrono::seconds kEndBound{5};
    struct Held {
        SimProcess& sim;
        uint16_t port;
        std::string cookie;
        std::vector<int> sockets;
        // TCP ports that a new listener must be able to take after the end: address, port.
        std::vector<std::pair<uint32_t, uint16_t>> listened;
    };
    // A connection to `address`:`port` that has sent `request`; -1 when it failed.
    const auto open = [](Held& held, uint32_t address, uint16_t port, const std::string& request,
                         int receiveBuffer = 0) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in there{};
        there.sin_family = AF_INET;
        there.sin_addr.s_addr = htonl(address);
        there.sin_port = htons(port);
        if (connect(fd, reinterpret_cast<sockaddr*>(&there), sizeof there) != 0 ||
            send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
                static_cast<ssize_t>(request.size())) {
            close(fd);
            return -1;
        }
        held.sockets.push_back(fd);
        return fd;
    };
    // The recorder given `address` and `port` on its Network page, answering a login there.
    const auto move = [&open](Held& held, uint32_t address, uint16_t port) {
        std::string ip = simtest::BodyOf(
            simtest::Get(held.port, "/GetSysCfg.cgi?Option=IP&Cookie=" + held.cookie).reply);
        ASSERT_EQ(ip.size(), 24u);
        for (int i = 0; i < 4; ++i) ip[4 + i] = static_cast<char>(address >> (24 - 8 * i));
        ip[0x10] = static_cast<char>(port & 0xFF);
        ip[0x11] = static_cast<char>(port >> 8);
        ASSERT_EQ(simtest::StatusLineOf(
                      simtest::Get(held.port, "/SetSysCfg.cgi?Option=IP&Cookie=" + held.cookie, ip)
                          .reply),
                  "HTTP/1.1 200 OK");
        held.listened.emplace_back(address, port);
        const int client = open(held, address, port,
                                "GET /Login.cgi?Username=admin&Password=admin HTTP/1.1\r\n\r\n");
        ASSERT_GE(client, 0);
        EXPECT_EQ(simtest::StatusLineOf(simtest::ReadUntilClosed(client, 5000).reply),
                  "HTTP/1.1 200 OK");
        // And a client there that has sent nothing yet.
        ASSERT_GE(open(held, address, port, ""), 0);
    };
    // Reads from `fd` until it has `count` bytes or the bound passed; whether it got them.
    const auto receive = [](int fd, std::size_t count) {
        char buffer[4096];
        std::size_t received = 0;
        pollfd ready{fd, POLLIN, 0};
        while (received < count && poll(&ready, 1, 5000) == 1) {
            const ssize_t n = recv(fd, buffer, std::min(sizeof buffer, count - received), 0);
            if (n <= 0) return false;
            received += static_cast<std::size_t>(n);
        }
        return received >= count;
    };
    struct State {
        const char* name;
        std::function<void(Held&)> enter;
        int pipeBytes = 0;
    };
    const State states[] = {
        {"a second web port", [&](Held& held) { move(held, 0x7F000001, FreePort(SOCK_STREAM)); }},
        {"a new loopback address and port",
         [&](Held& held) { move(held, 0x7F000009, FreePort(SOCK_STREAM)); }},
        {"a client's live view on the old web port and its next connections on the new one",
         [&](Held& held) {
             // As the program holds them after its Network page's APPLY: the live view
             // stays where it was, its commands, keep-alive and next stream go to the new
             // port, and a stream that it stopped reading waits there.
             const std::string video = "GET /Getvideo.cgi?Cookie=" + held.cookie;
             const int live = open(held, 0x7F000001, held.port, video + " HTTP/1.1\r\n\r\n", 4096);
             ASSERT_GE(live, 0);
             ASSERT_TRUE(receive(live, 4096));
             const uint16_t second = FreePort(SOCK_STREAM);
             move(held, 0x7F000001, second);
             ASSERT_GE(open(held, 0x7F000001, second,
                            "GET /Getvideo.cgi?Fake=1&Cookie=" + held.cookie + " HTTP/1.1\r\n\r\n"),
                       0);
             ASSERT_NE(held.sim.LineWith("command: /Getvideo.cgi?Fake=1"), "");
             const int unread = open(held, 0x7F000001, second, video + " HTTP/1.1\r\n\r\n", 4096);
             ASSERT_GE(unread, 0);
             ASSERT_TRUE(receive(unread, 4096));
         }},
        {"a backup download that the client stopped reading",
         [&](Held& held) {
             const int client = open(held, 0x7F000001, held.port,
                                     "GET /NetworkBk.cgi?Cookie=" + held.cookie +
                                         "&Year=2024&Month=5&Day=1&CH=1&Size=64 HTTP/1.1\r\n\r\n",
                                     4096);
             ASSERT_GE(client, 0);
             ASSERT_TRUE(receive(client, 4096));
         }},
        {"a firmware upload half sent",
         [&](Held& held) {
             const int client =
                 open(held, 0x7F000001, held.port,
                      "GET /UpgradeFW2.cgi?Cookie=" + held.cookie +
                          "&FILESIZE=1048576&Type=1 HTTP/1.1\r\n\r\n" + std::string(65536, 'F'));
             ASSERT_GE(client, 0);
             // The part's reader has taken the request.
             ASSERT_NE(held.sim.LineWith("command: /UpgradeFW2.cgi"), "");
         }},
        {"a live stream that the client stopped reading",
         [&](Held& held) {
             const int client =
                 open(held, 0x7F000001, held.port,
                      "GET /Getvideo.cgi?Cookie=" + held.cookie + " HTTP/1.1\r\n\r\n", 4096);
             ASSERT_GE(client, 0);
             ASSERT_TRUE(receive(client, 4096));
         }},
        {"printed lines that nobody reads",
         [&](Held& held) {
             // Far more than the pipe holds; every request is still answered.
             for (int i = 0; i < 300; ++i) {
                 ASSERT_EQ(
                     simtest::StatusLineOf(
                         simtest::Get(held.port, "/Login.cgi?Username=admin&Password=admin").reply),
                     "HTTP/1.1 200 OK")
                     << i;
             }
         },
         4096},
    };
    for (const State& state : states) {
        for (const int signal : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string(state.name) + ", " + strsignal(signal));
            const int answers = LoopbackSocket();
            ASSERT_GE(answers, 0);
            const uint16_t searchPort = FreePort();
            SimProcess sim({"--port", "0", "--search", std::to_string(searchPort),
                            "--search-answer-port", std::to_string(BoundPort(answers))},
                           state.pipeBytes);
            const auto port = static_cast<uint16_t>(sim.Port());
            ASSERT_NE(port, 0u) << sim.firstLine;
            Held held{sim, port, simtest::LogIn(port), {}, {{0x7F000001, port}}};
            ASSERT_FALSE(held.cookie.empty());
            ASSERT_NE(sim.LineWith("search responder on"), "");
            state.enter(held);

            const std::optional<int> status = sim.EndWith(signal, kEndBound);
            ASSERT_TRUE(status.has_value()) << "still running after " << kEndBound.count() << " s";
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
            for (const auto& [address, listened] : held.listened) {
                const int next = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const int on = 1;
                setsockopt(next, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
                sockaddr_in there{};
                there.sin_family = AF_INET;
                there.sin_addr.s_addr = htonl(address);
                there.sin_port = htons(listened);
                EXPECT_EQ(bind(next, reinterpret_cast<sockaddr*>(&there), sizeof there), 0)
                    << listened << ": " << std::strerror(errno);
                EXPECT_EQ(listen(next, 1), 0);
                close(next);
            }
            const int search = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in broadcast{};
            broadcast.sin_family = AF_INET;
            broadcast.sin_addr.s_addr = htonl(0x7FFFFFFF);
            broadcast.sin_port = htons(searchPort);
            EXPECT_EQ(bind(search, reinterpret_cast<sockaddr*>(&broadcast), sizeof broadcast), 0)
                << std::strerror(errno);
            close(search);
            for (const int fd : held.sockets) close(fd);
            close(answers);
        }
    }
}
