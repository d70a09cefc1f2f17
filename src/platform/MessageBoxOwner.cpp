#include "platform/MessageBoxOwner.h"

namespace ormidon {
namespace {
thread_local WindowHandle t_owner = 0;
}

MessageBoxOwnerScope::MessageBoxOwnerScope(WindowHandle owner) : previous_(t_owner) {
    t_owner = owner;
}

MessageBoxOwnerScope::~MessageBoxOwnerScope() { t_owner = previous_; }

WindowHandle CurrentMessageBoxOwner() { return t_owner; }

}  // namespace ormidon
