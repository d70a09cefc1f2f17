#include "platform/window/ScrollBarStyle.h"

#include <QPainter>
#include <QStyleOptionSlider>

namespace ormidon {

void ScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                        QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control != CC_ScrollBar) return;
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // Nothing to scroll: no thumb.
    if (bar == nullptr || bar->minimum >= bar->maximum) return;
    const QRect thumb = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    if (thumb.width() < 2 || thumb.height() < 2) return;

    const bool pressed =
        (bar->state & State_Sunken) && (bar->activeSubControls & SC_ScrollBarSlider);
    const QPalette& palette = bar->palette;
    painter->save();
    painter->setPen(palette.color(QPalette::Dark));
    painter->setBrush(pressed ? palette.color(QPalette::Dark) : palette.color(QPalette::Mid));
    painter->drawRect(thumb.adjusted(0, 0, -1, -1));
    painter->restore();
}

}  // namespace ormidon
