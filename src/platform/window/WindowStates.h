/*
 * Declares the window-state query and request that WindowStates.cpp defines.
 */
#pragma once
#include <cstdint>
namespace ormidon {
bool IsMinimisedOrWithdrawn(uint64_t id);
bool ClearDemandsAttention(uint64_t id);
}  // namespace ormidon
