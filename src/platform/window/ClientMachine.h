#pragma once
// The computer that a window's program runs on, as the program names it (WM_CLIENT_MACHINE):
// a process id is only this computer's when the window names this computer.
#include <string>
#include <string_view>

namespace ormidon {

// The name of this computer (gethostname); empty when it has none.
std::string ThisHostName();

// True when `machine`, the bytes of a window's WM_CLIENT_MACHINE as another program wrote
// them, names the computer `host`: the whole name, letter case aside. Zero bytes that a
// program wrote after the name are no part of it; an empty `host` is named by nothing.
bool NamesHost(std::string_view machine, std::string_view host);

}  // namespace ormidon
