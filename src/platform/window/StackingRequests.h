#pragma once
// Requests for an order of windows made while another program's window has the keyboard.

#include <cstdint>
#include <vector>

namespace ormidon {

// Remembers the window that had the keyboard and the window manager's stacking when an order
// was last asked for, so that it is asked again only once either changed: a window manager
// that will not stack as asked is not asked at each change of its own list, while a window
// mapped or tied afterwards that undoes the order gets it mended.
class StackingRequests {
  public:
    // True when nothing was asked for `holder` at the stacking the window manager lists now.
    bool MayAsk(uint64_t holder) const;
    // An order was asked for while `holder` had the keyboard, at the present stacking.
    void Asked(uint64_t holder);
    void Forget();

  private:
    uint64_t m_holder = 0;
    std::vector<uint64_t> m_stacking;
};

}  // namespace ormidon
