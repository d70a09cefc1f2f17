#pragma once
// The simulated recorder stays on this computer: it takes no setting that would announce it,
// or send a client, anywhere but a loopback address. Only the addresses where the client
// finds the device count: the "IP" section's address (where the client turns after a change
// of it or a switch to a static address) and the dynamic-DNS host name of "SMTP" (where it
// turns after a switch to PPPoE or DHCP). Gateway, DNS, mail, FTP and time servers are
// never contacted, by the recorder or the client, and are taken as they come.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ormidon::sim {

// Ends every line that says why a setting was refused.
inline constexpr std::string_view kLoopbackOnly =
    "the simulated recorder takes only 127.x.x.x addresses";

inline bool IsLoopbackAddress(uint32_t address) { return (address >> 24) == 127; }

// Where a written section would point the client off this computer ("address 10.0.0.5",
// "dynamic-DNS host name \"dev.example\""); nothing when it stays here, and for a block
// of another size than the section's, which is refused anyway.
std::optional<std::string> OffComputerAddress(std::string_view section, std::string_view block);

// The dynamic-DNS host name of an "SMTP" block of the right size, as the client reads it
// (up to its first zero byte).
std::optional<std::string> DdnsHostOf(std::string_view smtpBlock);

// A text from outside as a log line shows it, within quotes: printable ASCII as it is, the
// backslash, the quote and any other byte as \xNN.
std::string PrintableText(std::string_view text);

}  // namespace ormidon::sim
