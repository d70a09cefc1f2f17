// A minimised window stays minimised while its contents change: its layout, which would
// resize it (and Qt's xcb window maps a top-level window again at any new size), waits until
// the window is shown again, and is done then.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "platform/window/testing/WindowTesting.h"

namespace ormidon {
namespace {

using MinimisedLayoutHoldTest = testing::WindowTest;

// A window whose label's text can grow past the window's width; it counts its resizes.
struct GrowingWindow : QWidget {
    GrowingWindow() : label(new QLabel("Downloading", this)) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
    }
    void resizeEvent(QResizeEvent* event) override {
        ++resizes;
        QWidget::resizeEvent(event);
    }
    QLabel* label;
    int resizes = 0;
};

TEST_F(MinimisedLayoutHoldTest, AMinimisedWindowIsResizedOnlyOnceShownAgain) {
    GrowingWindow window;
    window.show();
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return window.windowHandle()->isExposed(); }));
    window.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(testing::ProcessEventsUntil(
        [&] { return window.windowHandle()->windowStates() == Qt::WindowMinimized; }));
    const QSize minimised = window.size();
    const int resizes = window.resizes;

    // A report's text, as a download's progress or a player's title changes it: wider than
    // the window.
    window.label->setText(QString(120, 'x'));
    ASSERT_GT(window.label->minimumSizeHint().width(), minimised.width());
    // The layout's request, and whatever it would bring, is taken.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), minimised);
    EXPECT_EQ(window.resizes, resizes);
    EXPECT_TRUE(window.isMinimized());

    // Shown again: the layout that waited is done.
    window.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(testing::ProcessEventsUntil([&] {
        return window.width() >= window.label->minimumSizeHint().width();
    })) << "the window is "
        << window.width() << " wide, its label needs " << window.label->minimumSizeHint().width();
}

}  // namespace
}  // namespace ormidon
