#pragma once
// Placing a window beside another one on the screen so that neither covers the other.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace ormidon {

// The top left of a frame of `size` beside the frame `other`, kept inside `area` (the
// screen's free part): below, right of, left of or above `other`, whichever covers least of
// it, and of those the one that covers least of `watched` (a window the user watches, such
// as the live picture; none when empty); of equals the first in that order. Where nothing
// fits, the least is covered.
QPoint PlaceBeside(QSize size, const QRect& other, const QRect& area, const QRect& watched = {});

}  // namespace ormidon
