#include "platform/window/SkinnedWindow.h"

#include <qpa/qwindowsysteminterface.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPointingDevice>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

#include "platform/window/WindowManager.h"

namespace ormidon {
namespace {

// Moves the window with the pointer once the left button, pressed on its body, is held
// while the pointer goes past the platform's drag distance. A press and release short of
// that stays a click, which the window and its children handle as usual. Past it, the
// window manager's move is asked for first (it also works where the window manager places
// windows); where there is none, the window follows the pointer until the release.
//
// The press is seen on the window (where a child left it). The moves and the release go to
// the widget that took the press, which may keep them to itself, so they are watched on the
// window's QWindow, which sees every one of them first.
class BodyDragFilter : public QObject {
  public:
    explicit BodyDragFilter(QWidget* window) : QObject(window), window_(window) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool onWidget = watched == window_;
        const bool onHandle = handle_ != nullptr && watched == handle_;
        if (!onWidget && !onHandle) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                // Every press begins anew; it drags only once it reaches the window.
                if (onHandle) state_ = State::Idle;
                if (onWidget) Pressed(*static_cast<QMouseEvent*>(event));
                return false;
            // What Moved and Released keep from the window goes no further than its QWindow.
            case QEvent::MouseMove:
                return Moved(*static_cast<QMouseEvent*>(event)) && onHandle;
            case QEvent::MouseButtonRelease:
                return Released(*static_cast<QMouseEvent*>(event)) && onHandle;
            default:
                return false;  // the window still handles its mouse events itself
        }
    }

  private:
    enum class State { Idle, Pressed, WindowManagerMoves, Following };

    void Pressed(const QMouseEvent& mouse) {
        if (mouse.button() != Qt::LeftButton) return;
        // The window's QWindow exists once the window is shown; it may be made anew.
        QWindow* handle = window_->windowHandle();
        if (handle != handle_) {
            if (handle_ != nullptr) handle_->removeEventFilter(this);
            handle_ = handle;
            if (handle_ != nullptr) handle_->installEventFilter(this);
        }
        state_ = State::Pressed;
        pressEnded_ = false;
        pressGlobal_ = mouse.globalPosition();
        pressLocal_ = mouse.position();  // the window's, which are its QWindow's
        pressAt_ = pressGlobal_.toPoint();
        grabOffset_ = pressAt_ - window_->pos();
    }

    // True for the move that handed the pointer to the window manager once the press ended
    // here: it came with the button held, after the release.
    bool Moved(const QMouseEvent& mouse) {
        if (state_ == State::Idle || state_ == State::WindowManagerMoves) return false;
        // The button went up where this window did not see it.
        if (!(mouse.buttons() & Qt::LeftButton)) {
            state_ = State::Idle;
            return false;
        }
        const QPoint at = mouse.globalPosition().toPoint();
        if (state_ == State::Pressed) {
            if ((at - pressAt_).manhattanLength() <
                QGuiApplication::styleHints()->startDragDistance())
                return false;
            // The window manager moves the window from where the button went down, so the
            // point pressed stays under the pointer. It has the pointer until the release.
            if (StartWindowManagerMove(handle_, pressAt_)) {
                state_ = State::WindowManagerMoves;
                return EndPress(mouse);
            }
            state_ = State::Following;
        }
        if (state_ == State::Following) window_->move(at - grabOffset_);
        return false;
    }

    // An X11 window manager keeps the release of the button that it moves the window with:
    // Qt would go on believing the button held, and the controls would get no hover, no
    // tooltip and no Enter or Leave until the next click. So the press ends here, on the point
    // pressed, which the window manager keeps under the pointer. The release goes where
    // every release goes, to the widget that took the press (the body), so that it clicks
    // nothing. True once it went.
    bool EndPress(const QMouseEvent& mouse) {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || handle_ == nullptr)
            return false;
        // Qt's window-system events are in the display's pixels.
        const QPointF global = ToDisplayPixels(pressGlobal_, ScreenScaleAt(pressAt_, handle_));
        const QPointF local = pressLocal_ * handle_->devicePixelRatio();
        // The pointer that pressed: Qt keeps each one's own press and grab.
        const QPointingDevice* device = mouse.pointingDevice() != nullptr
                                            ? mouse.pointingDevice()
                                            : QPointingDevice::primaryPointingDevice();
        const QPointer<BodyDragFilter> self(this);
        endingPress_ = true;
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
            handle_, static_cast<ulong>(mouse.timestamp()), device, local, global, Qt::NoButton,
            Qt::LeftButton, QEvent::MouseButtonRelease, mouse.modifiers());
        if (self == nullptr) return true;  // the release closed the window
        endingPress_ = false;
        pressEnded_ = true;
        return true;
    }

    // The release came here: the window manager did not have the pointer yet, and its move
    // would go on with no button held. True when the press had already ended here: the
    // release is the display's own, late, and the window has had one.
    bool Released(const QMouseEvent& mouse) {
        if (mouse.button() != Qt::LeftButton || endingPress_) return false;
        const bool late = state_ == State::WindowManagerMoves && pressEnded_;
        if (state_ == State::WindowManagerMoves) CancelWindowManagerMove(handle_);
        state_ = State::Idle;
        return late;
    }

    QWidget* window_;
    QPointer<QWindow> handle_;
    State state_ = State::Idle;
    // The release that ends the press is on its way through the window.
    bool endingPress_ = false;
    // The press was ended here; the display's release is yet to come, if ever.
    bool pressEnded_ = false;
    QPointF pressGlobal_;
    QPointF pressLocal_;
    QPoint pressAt_;
    QPoint grabOffset_;
};

}  // namespace

void MakeFrameless(QWidget* window) { window->setWindowFlag(Qt::FramelessWindowHint, true); }

QRegion RoundRectRegion(const QRect& rect, int ellipseWidth, int ellipseHeight) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), ellipseWidth / 2.0, ellipseHeight / 2.0);
    return QRegion(path.toFillPolygon().toPolygon());
}

void SetRoundRectRegion(QWidget* window, const QRect& rect, int ellipseWidth, int ellipseHeight) {
    window->setMask(RoundRectRegion(rect, ellipseWidth, ellipseHeight));
}

void EnableBodyDrag(QWidget* window) { window->installEventFilter(new BodyDragFilter(window)); }

void DrawStretched(QPainter& painter, const QImage& bitmap, const QRect& target) {
    if (bitmap.isNull() || target.isEmpty()) return;
    painter.drawImage(target, bitmap, bitmap.rect());
}

}  // namespace ormidon
