#include "sim/LoopbackOnly.h"

#include <cstdio>

#include "sim/ClientSetting.h"
#include "sim/ConfigStore.h"
#include "sim/DottedAddress.h"

namespace ormidon::sim {

namespace {

constexpr std::size_t kIpAddressAt = 0x04;
constexpr std::size_t kDdnsHostAt = 0x148;
constexpr std::size_t kDdnsHostWidth = 48;

bool HasSectionSize(std::string_view section, std::string_view block) {
    const std::optional<std::size_t> size = ConfigStore::SizeOf(section);
    return size && *size == block.size();
}

}  // namespace

std::optional<std::string> DdnsHostOf(std::string_view smtpBlock) {
    if (!HasSectionSize("SMTP", smtpBlock)) return std::nullopt;
    const std::string_view field = smtpBlock.substr(kDdnsHostAt, kDdnsHostWidth);
    return std::string(field.substr(0, field.find('\0')));
}

std::optional<std::string> OffComputerAddress(std::string_view section, std::string_view block) {
    if (!HasSectionSize(section, block)) return std::nullopt;
    if (section == "IP") {
        uint32_t address = 0;
        for (std::size_t i = 0; i < 4; ++i)
            address = address << 8 | static_cast<uint8_t>(block[kIpAddressAt + i]);
        if (IsLoopbackAddress(address)) return std::nullopt;
        return "address " + DottedAddress(address);
    }
    if (section == "SMTP") {
        // Empty: the client stays where it is after a switch to DHCP.
        const std::string host = DdnsHostOf(block).value_or("");
        if (host.empty() || ParseLoopbackAddress(host)) return std::nullopt;
        return "dynamic-DNS host name \"" + PrintableText(host) + "\"";
    }
    return std::nullopt;
}

std::string PrintableText(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '\\' && c != '"') {
            shown += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        }
    }
    return shown;
}

}  // namespace ormidon::sim
