#pragma once
// The program's style: the platform's own, with scroll bar thumbs that stand out. The
// platform style draws the thumb a shade lighter than its groove, so beside a white list
// the thumb all but vanishes and the grey groove below it reads as a thumb at the bottom:
// the list looked scrolled to its end while it showed its first rows. Here the thumb is
// drawn darker than the groove, in the palette's mid tone, darker still while it is
// pressed. Install it on the application once it exists.
#include <QProxyStyle>

namespace ormidon {

class ScrollBarStyle : public QProxyStyle {
  public:
    ScrollBarStyle() = default;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
};

}  // namespace ormidon
