// The Full List window with more rows than fit: its scroll bar shows what the list shows
// from the first paint (the thumb at the top, drawn darker than its groove so it reads as
// the thumb), and the wheel and the arrows scroll the rows at once.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <vector>

#include "backup/CFullListDlg.h"
#include "platform/window/testing/WindowTesting.h"
#include "sheet/PageToolkit.h"

namespace {

using ormidon::testing::ProcessEventsFor;

class FullListScrollTest : public ormidon::testing::WindowTest {
  protected:
    // `count` manual recordings, an hour apart.
    static std::vector<SearchListEntry> Entries(int count) {
        std::vector<SearchListEntry> entries(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            SearchListEntry& entry = entries[static_cast<std::size_t>(i)];
            entry.bytes[7] = 48;
            entry.bytes[8] = 8, entry.bytes[9] = 5, entry.bytes[10] = 7;
            entry.bytes[11] = static_cast<uint8_t>(i % 24);
        }
        return entries;
    }
    // The row shown at the top of the list.
    static int FirstShownRow(const sheet::ReportList* list) {
        return list->indexAt(QPoint(1, 1)).row();
    }
    static QStyleOptionSlider OptionOf(const QScrollBar* bar) {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.subControls = QStyle::SC_All;
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        option.upsideDown = bar->invertedAppearance();
        option.rect = bar->rect();
        return option;
    }
    static QRect PartOf(const QScrollBar* bar, QStyle::SubControl part) {
        const QStyleOptionSlider option = OptionOf(bar);
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
    }
    // The mean lightness of what `bar` shows inside `area`, inset from its edges.
    static double Lightness(const QScrollBar* bar, const QRect& area) {
        const QImage shown = const_cast<QScrollBar*>(bar)->grab().toImage();
        double sum = 0;
        int count = 0;
        for (int y = area.top() + 2; y <= area.bottom() - 2; ++y) {
            for (int x = area.left() + 2; x <= area.right() - 2; ++x) {
                sum += QColor(shown.pixel(x, y)).lightness();
                ++count;
            }
        }
        return count > 0 ? sum / count : -1;
    }
};

TEST_F(FullListScrollTest, TheScrollBarShowsTheRowsShownFromTheFirstPaint) {
    const std::vector<SearchListEntry> entries = Entries(25);
    CFullListDlg dialog(nullptr, entries, "Full Record List", 0, 0);
    sheet::ReportList* list = dialog.List();
    QScrollBar* bar = list->verticalScrollBar();
    dialog.show();
    ProcessEventsFor(20);
    ormidon::testing::SaveScreenshot(&dialog, "full-list-many-rows");

    ASSERT_EQ(list->topLevelItemCount(), 25);
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(FirstShownRow(list), 0);
    // The thumb stands at the top of its groove, and it is what catches the eye: darker
    // than the groove below it, which the list's first rows must not pass for.
    const QRect thumb = PartOf(bar, QStyle::SC_ScrollBarSlider);
    const QRect groove = PartOf(bar, QStyle::SC_ScrollBarGroove);
    const QRect below = PartOf(bar, QStyle::SC_ScrollBarAddPage);
    EXPECT_EQ(thumb.top(), groove.top());
    ASSERT_GT(below.height(), 6);
    EXPECT_LT(Lightness(bar, thumb) + 20, Lightness(bar, below));

    // The wheel scrolls at once, and the thumb moves down with the rows.
    const QPoint centre = list->viewport()->rect().center();
    QWheelEvent wheel(centre, list->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &wheel);
    const int afterWheel = bar->value();
    EXPECT_GT(afterWheel, 0);
    EXPECT_EQ(FirstShownRow(list), afterWheel);
    EXPECT_GT(PartOf(bar, QStyle::SC_ScrollBarSlider).top(), thumb.top());

    // So does a click on an arrow, one row at a time.
    const QRect up = PartOf(bar, QStyle::SC_ScrollBarSubLine);
    QTest::mouseClick(bar, Qt::LeftButton, {}, up.center());
    EXPECT_EQ(bar->value(), afterWheel - 1);
    EXPECT_EQ(FirstShownRow(list), afterWheel - 1);
    const QRect down = PartOf(bar, QStyle::SC_ScrollBarAddLine);
    QTest::mouseClick(bar, Qt::LeftButton, {}, down.center());
    QTest::mouseClick(bar, Qt::LeftButton, {}, down.center());
    EXPECT_EQ(bar->value(), afterWheel + 1);
    EXPECT_EQ(FirstShownRow(list), afterWheel + 1);
}

}  // namespace
