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

}  // namespace

QPoint PlaceBeside(QSize size, const QRect& other, const QRect& area) {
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
    for (const QPoint& candidate : candidates) {
        const QPoint kept(KeepInside(candidate.x(), size.width(), area.left(), area.right()),
                          KeepInside(candidate.y(), size.height(), area.top(), area.bottom()));
        const QRect covered = QRect(kept, size).intersected(other);
        const int64_t coveredArea =
            covered.isEmpty() ? 0 : int64_t{covered.width()} * covered.height();
        if (coveredArea < leastCovered) {
            leastCovered = coveredArea;
            best = kept;
        }
    }
    return best;
}

}  // namespace ormidon
