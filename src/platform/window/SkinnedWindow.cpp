#include "platform/window/SkinnedWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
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
                break;
            case QEvent::MouseMove:
                Moved(*static_cast<QMouseEvent*>(event));
                break;
            case QEvent::MouseButtonRelease:
                Released(*static_cast<QMouseEvent*>(event));
                break;
            default:
                break;
        }
        return false;  // the window still handles its mouse events itself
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
        pressAt_ = mouse.globalPosition().toPoint();
        grabOffset_ = pressAt_ - window_->pos();
    }

    void Moved(const QMouseEvent& mouse) {
        if (state_ == State::Idle || state_ == State::WindowManagerMoves) return;
        // The button went up where this window did not see it.
        if (!(mouse.buttons() & Qt::LeftButton)) {
            state_ = State::Idle;
            return;
        }
        const QPoint at = mouse.globalPosition().toPoint();
        if (state_ == State::Pressed) {
            if ((at - pressAt_).manhattanLength() <
                QGuiApplication::styleHints()->startDragDistance())
                return;
            // The window manager moves the window from where the button went down, so the
            // point pressed stays under the pointer. It has the pointer until the release.
            if (StartWindowManagerMove(handle_, pressAt_)) {
                state_ = State::WindowManagerMoves;
                return;
            }
            state_ = State::Following;
        }
        if (state_ == State::Following) window_->move(at - grabOffset_);
    }

    // The release came here: the window manager did not have the pointer yet, and its move
    // would go on with no button held.
    void Released(const QMouseEvent& mouse) {
        if (mouse.button() != Qt::LeftButton) return;
        if (state_ == State::WindowManagerMoves) CancelWindowManagerMove(handle_);
        state_ = State::Idle;
    }

    QWidget* window_;
    QPointer<QWindow> handle_;
    State state_ = State::Idle;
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
