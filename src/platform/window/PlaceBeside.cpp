#include "platform/window/PlaceBeside.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ormidon {
namespace {

// `start` moved so that `length` from it stays inside [low, high]; at `low` when it is
// longer.
int KeepInside(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high + 1 - length));
}

// How much of `frame` `covered` covers; 0 when it is empty.
int64_t Covered(const QRect& frame, const QRect& covered) {
    if (covered.isEmpty()) return 0;
    const QRect common = frame.intersected(covered);
    return common.isEmpty() ? 0 : int64_t{common.width()} * common.height();
}

}  // namespace

QPoint PlaceBeside(QSize size, const QRect& other, const QRect& area, const QRect& watched) {
    const QPoint centre = other.center();
    const int middleX = centre.x() - size.width() / 2;
    const int middleY = centre.y() - size.height() / 2;
    const QPoint candidates[] = {
        {middleX, other.bottom() + 1},
        {other.right() + 1, middleY},
        {other.left() - size.width(), middleY},
        {middleX, other.top() - size.height()},
    };
    QPoint best;
    int64_t leastCovered = std::numeric_limits<int64_t>::max();
    int64_t leastWatched = std::numeric_limits<int64_t>::max();
    for (const QPoint& candidate : candidates) {
        const QPoint kept(KeepInside(candidate.x(), size.width(), area.left(), area.right()),
                          KeepInside(candidate.y(), size.height(), area.top(), area.bottom()));
        const QRect frame(kept, size);
        const int64_t coveredArea = Covered(frame, other);
        const int64_t watchedArea = Covered(frame, watched);
        if (coveredArea < leastCovered ||
            (coveredArea == leastCovered && watchedArea < leastWatched)) {
            leastCovered = coveredArea;
            leastWatched = watchedArea;
            best = kept;
        }
    }
    return best;
}

}  // namespace ormidon
