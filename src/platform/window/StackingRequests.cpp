#include "platform/window/StackingRequests.h"

#include "platform/window/WindowManager.h"

namespace ormidon {

bool StackingRequests::MayAsk(uint64_t holder) const {
    return holder != m_holder || StackingOrder() != m_stacking;
}

void StackingRequests::Asked(uint64_t holder) {
    // Read before the window manager took the request: its answer is a change.
    m_holder = holder;
    m_stacking = StackingOrder();
}

void StackingRequests::Forget() {
    m_holder = 0;
    m_stacking.clear();
}

}  // namespace ormidon
