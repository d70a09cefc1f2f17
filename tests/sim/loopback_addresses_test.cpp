// Nothing the simulated recorder hands out leads off this computer: for every product, each
// device its search lists and every address in its answers (network, DNS, mail, FTP and time
// servers, the dynamic-DNS host name, mailboxes, event texts) is on 127.0.0.0/8; and it
// refuses, by either way in, a setting that would point the client anywhere else.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LoopbackSockets.h"
#include "RawHttp.h"
#include "sim/ListedSearchDevices.h"
#include "sim/SearchResponder.h"
#include "sim/SimulatedRecorder.h"

namespace {

using ormidon::sim::MailFromTail;

// `text` as one word for the shell: a checkout's path may hold blanks.
std::string ShellQuoted(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// The products that `ormidon-sim --help` names ("Products: P51K ... N23V.").
std::vector<std::string> ProgramProducts() {
    const char* folder = std::getenv("ORMIDON_PROGRAM_DIR");
    if (folder == nullptr) return {};
    const std::string command = ShellQuoted(std::string(folder) + "/ormidon-sim") + " --help 2>&1";
    FILE* help = popen(command.c_str(), "r");
    if (help == nullptr) return {};
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, help) != nullptr) text += buffer;
    pclose(help);
    std::vector<std::string> products;
    const std::size_t start = text.find("Products:");
    if (start == std::string::npos) return {};
    const std::size_t end = text.find('.', start);
    std::string word;
    for (char c : text.substr(start + 9, end - start - 9) + ' ') {
        if (c == ' ' || c == '\n') {
            if (!word.empty()) products.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return products;
}

// The four numbers of "a.b.c.d" (each 0-255, digits only); nothing for any other text.
std::optional<std::vector<int>> DottedNumbers(std::string_view text) {
    std::vector<int> numbers;
    int value = -1;
    for (char c : std::string(text) + '.') {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
            if (value > 255) return std::nullopt;
        } else if (c == '.' && value >= 0) {
            numbers.push_back(value);
            value = -1;
        } else {
            return std::nullopt;
        }
    }
    if (numbers.size() != 4) return std::nullopt;
    return numbers;
}

bool IsLoopbackText(std::string_view text) {
    const auto numbers = DottedNumbers(text);
    return numbers && (*numbers)[0] == 127;
}

// A mailbox on this computer: "name@localhost" or "name@<loopback address>".
bool IsLocalMailbox(std::string_view text) {
    const std::size_t at = text.rfind('@');
    if (at == std::string_view::npos || at == 0) return false;
    const std::string_view domain = text.substr(at + 1);
    return domain == "localhost" || IsLoopbackText(domain);
}

// The zero-ended text of a field.
std::string Text(const std::string& block, std::size_t at, std::size_t width) {
    const std::string field = block.substr(at, width);
    return field.substr(0, field.find('\0'));
}

std::string AddressAt(const std::string& block, std::size_t at) {
    return std::to_string(static_cast<uint8_t>(block[at])) + "." +
           std::to_string(static_cast<uint8_t>(block[at + 1])) + "." +
           std::to_string(static_cast<uint8_t>(block[at + 2])) + "." +
           std::to_string(static_cast<uint8_t>(block[at + 3]));
}

TEST(LoopbackAddresses, EveryAddressTheRecorderHandsOutIsOnThisComputer) {
    const std::vector<std::string> products = ProgramProducts();
    ASSERT_GE(products.size(), 8u);
    int addressTexts = 0;
    for (const std::string& product : products) {
        // Older firmware keeps the whole sender in SMTP; newer continues it in SNTP or SYSTEM.
        for (const char* firmware : {"1000", "1060"}) {
            SCOPED_TRACE(product + " " + firmware);
            ormidon::sim::RecorderSetup setup;
            setup.identity.productId = product;
            setup.identity.firmwareVersion = firmware;
            ormidon::sim::SimulatedRecorder recorder(setup);
            recorder.Events().Generate(200);
            ASSERT_TRUE(recorder.Start());
            const uint16_t port = recorder.Port();
            const std::string cookie = simtest::LogIn(port);
            ASSERT_FALSE(cookie.empty());
            const auto section = [&](const char* name) {
                return simtest::BodyOf(simtest::Get(port, std::string("/GetSysCfg.cgi?Option=") +
                                                              name + "&Cookie=" + cookie)
                                           .reply);
            };

            const std::string ip = section("IP");
            ASSERT_EQ(ip.size(), 24u);
            EXPECT_TRUE(IsLoopbackText(AddressAt(ip, 0x04))) << AddressAt(ip, 0x04);
            EXPECT_TRUE(IsLoopbackText(AddressAt(ip, 0x0C))) << "gateway " << AddressAt(ip, 0x0C);
            const std::string dns = section("DNS");
            ASSERT_EQ(dns.size(), 12u);
            EXPECT_TRUE(IsLoopbackText(AddressAt(dns, 0x04))) << "DNS " << AddressAt(dns, 0x04);

            const std::string smtp = section("SMTP");
            const std::string sntp = section("SNTP");
            const std::string system = section("SYSTEM");
            ASSERT_EQ(smtp.size(), 440u);
            ASSERT_EQ(sntp.size(), 36u);
            ASSERT_EQ(system.size(), 36u);
            EXPECT_TRUE(IsLoopbackText(Text(smtp, 0x08, 64))) << "mail " << Text(smtp, 0x08, 64);
            // The host name the client turns to after a switch to PPPoE or DHCP.
            EXPECT_TRUE(IsLoopbackText(Text(smtp, 0x148, 48))) << "DDNS " << Text(smtp, 0x148, 48);
            const MailFromTail tail = ormidon::sim::MailFromTailOf(setup.identity);
            std::string sender = Text(smtp, 0x48, 16);
            if (tail == MailFromTail::Sntp) sender += Text(sntp, 0x08, 28);
            if (tail == MailFromTail::System) sender += Text(system, 0x04, 32);
            EXPECT_TRUE(IsLocalMailbox(sender)) << sender;
            for (std::size_t entry = 0; entry < 4; ++entry) {
                const std::string mailbox = Text(smtp, 0x88 + 48 * entry, 48);
                EXPECT_TRUE(mailbox.empty() || IsLocalMailbox(mailbox)) << mailbox;
            }
            if (tail != MailFromTail::Sntp) {
                const std::string timeServer = Text(sntp, 0x08, 28);
                EXPECT_TRUE(timeServer.empty() || IsLoopbackText(timeServer)) << timeServer;
            }
            const std::string ftp = section("FTP");
            ASSERT_EQ(ftp.size(), 104u);
            EXPECT_TRUE(IsLoopbackText(Text(ftp, 0x04, 32))) << "FTP " << Text(ftp, 0x04, 32);

            // Event texts that name an address: a remote login's source.
            recorder.Events().SetPageRecords(200);
            const std::string log = simtest::BodyOf(
                simtest::Get(port, "/Getlog.cgi?STATE=LAST&Cookie=" + cookie).reply);
            ASSERT_EQ(log.size(), 200u * 32);
            for (std::size_t record = 0; record < 200; ++record) {
                const std::string text = Text(log, 32 * record + 11, 16);
                if (!DottedNumbers(text)) continue;
                ++addressTexts;
                EXPECT_TRUE(IsLoopbackText(text)) << "event " << record << ": " << text;
            }

            // The search lists this recorder and the others as they answer on the wire.
            const auto devices =
                ormidon::sim::ListedSearchDevices(setup, recorder.Address(), recorder.Port());
            ASSERT_EQ(devices.size(), 3u);
            for (const auto& device : devices) {
                const auto record = ormidon::sim::SearchResponder::SearchAnswer(device);
                const std::string bytes(record.begin(), record.end());
                for (std::size_t at : {56u, 64u, 68u}) {  // address, gateway, DNS server
                    EXPECT_TRUE(IsLoopbackText(AddressAt(bytes, at)))
                        << "search answer byte " << at << ": " << AddressAt(bytes, at);
                }
            }
        }
    }
    EXPECT_GT(addressTexts, 0);
}

// The lines a recorder or responder gives for its refusals, from whichever thread.
class Refusals {
  public:
    std::function<void(const std::string&)> Listener() {
        return [this](const std::string& why) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(why);
        };
    }
    std::vector<std::string> Take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_lines, {});
    }

  private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

std::string WithAddress(std::string ip, std::initializer_list<uint8_t> address) {
    std::copy(address.begin(), address.end(), ip.begin() + 4);
    return ip;
}

std::string WithDdnsHost(std::string smtp, const std::string& host) {
    std::fill_n(smtp.begin() + 0x148, 48, '\0');
    std::copy(host.begin(), host.end(), smtp.begin() + 0x148);
    return smtp;
}

TEST(LoopbackAddresses, AConfigurationWriteThatPointsTheClientOffThisComputerIsRefusedWhole) {
    ormidon::sim::SimulatedRecorder recorder;
    Refusals refusals;
    recorder.SetRefusalListener(refusals.Listener());
    ASSERT_TRUE(recorder.Start());
    const uint16_t port = recorder.Port();
    const std::string cookie = simtest::LogIn(port);
    ASSERT_FALSE(cookie.empty());
    const auto write = [&](const std::string& section, const std::string& block) {
        return simtest::StatusLineOf(
            simtest::Get(port, "/SetSysCfg.cgi?Option=" + section + "&Cookie=" + cookie, block)
                .reply);
    };
    const std::string ip = *recorder.Section("IP");
    const std::string smtp = *recorder.Section("SMTP");
    // Another port, gateway and mask in the same write: none of them is kept either.
    std::string moved = ip;
    const uint16_t newPort = simtest::FreePort(SOCK_STREAM);
    moved[0x10] = static_cast<char>(newPort & 0xFF);
    moved[0x11] = static_cast<char>(newPort >> 8);
    moved.replace(0x08, 8, std::string("\xFF\xFF\xFF\x00\x0A\x00\x00\x01", 8));

    struct Case {
        const char* name;
        std::string section;
        std::string block;
        const char* refusal;  // what the line says; nullptr: taken
    };
    const Case cases[] = {
        {"a private address", "IP", WithAddress(moved, {10, 0, 0, 5}), "address 10.0.0.5"},
        {"this computer's own network", "IP", WithAddress(moved, {192, 168, 1, 20}),
         "address 192.168.1.20"},
        {"the unspecified address", "IP", WithAddress(moved, {0, 0, 0, 0}), "address 0.0.0.0"},
        {"a host name", "SMTP", WithDdnsHost(smtp, "dev.example.test"),
         "dynamic-DNS host name \"dev.example.test\""},
        {"a dotted host off this computer", "SMTP", WithDdnsHost(smtp, "10.1.2.3"),
         "dynamic-DNS host name \"10.1.2.3\""},
        {"\"localhost\", which asks a name service", "SMTP", WithDdnsHost(smtp, "localhost"),
         "dynamic-DNS host name \"localhost\""},
        {"a loopback address with more behind it", "SMTP",
         WithDdnsHost(smtp, "127.0.0.1.example.test\x01"),
         "dynamic-DNS host name \"127.0.0.1.example.test\\x01\""},
        {"no host name", "SMTP", WithDdnsHost(smtp, ""), nullptr},
        {"a loopback host", "SMTP", WithDdnsHost(smtp, "127.0.0.7"), nullptr},
        {"another loopback address", "IP", WithAddress(ip, {127, 0, 0, 9}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = *recorder.Section(c.section);
        const std::string status = write(c.section, c.block);
        const std::vector<std::string> lines = refusals.Take();
        if (c.refusal == nullptr) {
            EXPECT_EQ(status, "HTTP/1.1 200 OK");
            EXPECT_EQ(*recorder.Section(c.section), c.block);
            EXPECT_TRUE(lines.empty());
            continue;
        }
        // The refusal the client takes for any failed write: not 200.
        EXPECT_EQ(status, "HTTP/1.1 400 Bad Request");
        EXPECT_EQ(*recorder.Section(c.section), before);
        EXPECT_EQ(lines, std::vector<std::string>{"refused /SetSysCfg.cgi Option=" + c.section +
                                                  ": " + c.refusal +
                                                  "; the simulated recorder takes only "
                                                  "127.x.x.x addresses"});
    }
    // The refused port was not taken up.
    EXPECT_LT(simtest::ConnectLoopback(newPort), 0);
}

// The client keeps a refused section in its own copy. Its copy of the dynamic-DNS host name
// is where it turns after a switch to PPPoE or DHCP, so no such switch is taken until it has
// read "SMTP" again.
TEST(LoopbackAddresses, AClientThatMayHoldARefusedHostNameCannotSwitchAwayFromAStaticAddress) {
    ormidon::sim::SimulatedRecorder recorder;
    Refusals refusals;
    recorder.SetRefusalListener(refusals.Listener());
    ASSERT_TRUE(recorder.Start());
    const uint16_t port = recorder.Port();
    const std::string cookie = simtest::LogIn(port);
    const auto status = [&](const std::string& target, const std::string& body = {}) {
        return simtest::StatusLineOf(simtest::Get(port, target + "&Cookie=" + cookie, body).reply);
    };
    std::string pppoe = *recorder.Section("IP");
    pppoe[0x16] = 1;
    std::string dhcp = pppoe;
    dhcp[0x16] = 2;
    std::string staticAgain = pppoe;
    staticAgain[0x16] = 0;
    staticAgain[0x17] = 3;

    ASSERT_EQ(status("/SetSysCfg.cgi?Option=SMTP",
                     WithDdnsHost(*recorder.Section("SMTP"), "dev.example.test")),
              "HTTP/1.1 400 Bad Request");
    refusals.Take();
    for (const std::string& block : {pppoe, dhcp}) {
        EXPECT_EQ(status("/SetSysCfg.cgi?Option=IP", block), "HTTP/1.1 400 Bad Request");
        EXPECT_EQ(
            refusals.Take(),
            std::vector<std::string>{
                "refused /SetSysCfg.cgi Option=IP: address type " + std::to_string(block[0x16]) +
                " (not static), after which the client turns to the dynamic-DNS host "
                "name \"dev.example.test\" that it still holds from a refused write; the "
                "simulated recorder takes only 127.x.x.x addresses"});
    }
    EXPECT_EQ(status("/SetSysCfg.cgi?Option=IP", staticAgain), "HTTP/1.1 200 OK");
    // Read again, the client holds the recorder's own host name.
    for (const char* read : {"SMTP", "ALL"}) {
        SCOPED_TRACE(read);
        ASSERT_EQ(status("/SetSysCfg.cgi?Option=SMTP",
                         WithDdnsHost(*recorder.Section("SMTP"), "dev.example.test")),
                  "HTTP/1.1 400 Bad Request");
        EXPECT_EQ(status("/SetSysCfg.cgi?Option=IP", pppoe), "HTTP/1.1 400 Bad Request");
        EXPECT_EQ(status(std::string("/GetSysCfg.cgi?Option=") + read), "HTTP/1.1 200 OK");
        EXPECT_EQ(status("/SetSysCfg.cgi?Option=IP", pppoe), "HTTP/1.1 200 OK");
        ASSERT_EQ(status("/SetSysCfg.cgi?Option=IP", staticAgain), "HTTP/1.1 200 OK");
    }
    refusals.Take();
    EXPECT_EQ(status("/SetSysCfg.cgi?Option=IP", dhcp), "HTTP/1.1 200 OK");
    EXPECT_TRUE(refusals.Take().empty());
}

TEST(LoopbackAddresses, EveryListedDeviceRefusesASearchSettingOfAnAddressOffThisComputer) {
    ormidon::sim::RecorderSetup setup;
    setup.identity.macAddress = "02005E102030";
    const auto listed = ormidon::sim::ListedSearchDevices(setup, 0x7F000001, 8080);
    ASSERT_EQ(listed.size(), 3u);
    ormidon::sim::SearchResponder responder;
    for (const auto& device : listed) responder.AddDevice(device);
    const int answers = simtest::LoopbackSocket();
    ASSERT_GE(answers, 0);
    Refusals refusals;
    std::mutex changedMutex;
    std::vector<std::size_t> changed;
    ormidon::sim::SearchResponder::Setup where;
    where.port = 0;
    where.answerPort = simtest::BoundPort(answers);
    where.onRefusal = refusals.Listener();
    where.onSetting = [&](std::size_t index, const ormidon::sim::SearchDevice&) {
        std::lock_guard lock(changedMutex);
        changed.push_back(index);
    };
    ASSERT_TRUE(responder.Start(where));

    // A set request to `device` with this address, gateway and DNS server and port 8081;
    // the result code of its answer, or -1 when none came.
    const auto set = [&](const ormidon::sim::SearchDevice& device, std::array<uint8_t, 4> address) {
        uint8_t request[76] = {};
        std::memcpy(request, "KX_SET_IP", 9);
        request[16] = 2;
        std::copy(device.mac.begin(), device.mac.end(), request + 18);
        std::memcpy(request + 24, "admin", 5);
        std::memcpy(request + 40, "admin", 5);
        std::copy(address.begin(), address.end(), request + 56);
        const uint8_t rest[12] = {255, 255, 255, 0, 10, 0, 0, 1, 10, 0, 0, 53};
        std::memcpy(request + 60, rest, sizeof rest);
        request[72] = 0x91;  // 8081
        request[73] = 0x1F;
        if (!simtest::Broadcast(responder.Port(), request)) return -1;
        // Past the answers of the earlier devices, which come after their delays.
        pollfd wait{answers, POLLIN, 0};
        uint8_t answer[128];
        while (poll(&wait, 1, 5000) == 1) {
            if (recv(answers, answer, sizeof answer, 0) == 76 &&
                std::equal(device.mac.begin(), device.mac.end(), answer + 18)) {
                return static_cast<int>(answer[17]);
            }
        }
        return -1;
    };
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& device = listed[i];
        EXPECT_EQ(set(device, {10, 0, 0, 5}), ormidon::sim::SearchResponder::kRefusedAddress);
        char mac[18];
        std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", device.mac[0],
                      device.mac[1], device.mac[2], device.mac[3], device.mac[4], device.mac[5]);
        EXPECT_EQ(refusals.Take(),
                  std::vector<std::string>{std::string("refused the setting of ") + mac +
                                           ": address 10.0.0.5; the simulated recorder takes "
                                           "only 127.x.x.x addresses"});
        // Nothing of it kept: the next search shows the device as it was.
        const auto now = responder.Devices()[i];
        EXPECT_EQ(ormidon::sim::SearchResponder::SearchAnswer(now),
                  ormidon::sim::SearchResponder::SearchAnswer(device));
    }
    {
        std::lock_guard lock(changedMutex);
        EXPECT_TRUE(changed.empty());
    }
    // A loopback address is taken, with the rest of its request.
    EXPECT_EQ(set(listed[0], {127, 0, 0, 9}), 1);
    EXPECT_TRUE(refusals.Take().empty());
    EXPECT_EQ(responder.Devices()[0].address, (std::array<uint8_t, 4>{127, 0, 0, 9}));
    EXPECT_EQ(responder.Devices()[0].webPort, 8081);
    responder.Stop();
    EXPECT_EQ(changed, std::vector<std::size_t>{0});
    close(answers);
}

}  // namespace
