#include "platform/window/ClientMachine.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "platform/AsciiCase.h"

namespace ormidon {

std::string ThisHostName() {
    // A name that fills the buffer may come without its end: the last byte stays a zero.
    std::array<char, HOST_NAME_MAX + 2> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0) return {};
    return std::string(name.data(), ::strnlen(name.data(), name.size() - 1));
}

bool NamesHost(std::string_view machine, std::string_view host) {
    while (!machine.empty() && machine.back() == '\0') machine.remove_suffix(1);
    return !host.empty() && EqualsNoCase(machine, host);
}

}  // namespace ormidon
