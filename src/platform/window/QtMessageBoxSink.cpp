#include "platform/window/QtMessageBoxSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <algorithm>

#include "platform/MessageBoxOwner.h"
#include "platform/window/WindowMessageTarget.h"

namespace ormidon {
namespace {

// True when `window` stands on `below`: `below` is its parent window, or the parent
// window of its parent window, and so on.
bool StandsOn(const QWidget* window, const QWidget* below) {
    for (const QWidget* parent = window->parentWidget(); parent != nullptr;
         parent = parent->parentWidget()) {
        if (parent->window() == below) return true;
    }
    return false;
}

// The window a box belongs to; see the header.
QWidget* BoxOwner(WindowHandle named) {
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* owner = WindowMessageTarget::WindowOf(named);
    if (owner == nullptr || !owner->isVisible()) {
        owner = QApplication::activeWindow();
        if (owner != nullptr && !owner->isVisible()) owner = nullptr;
    }
    if (modal == nullptr) return owner;
    if (owner != nullptr && (owner == modal || StandsOn(owner, modal))) return owner;
    return modal;
}

}  // namespace

struct QtMessageBoxSink::Pending {
    explicit Pending(uint32_t boxFlags) : flags(boxFlags) {}
    const uint32_t flags;
    std::mutex mutex;
    std::condition_variable_any answered;
    bool done = false;
    int answer = kIdOk;

    void Answer(int value) {
        std::lock_guard lock(mutex);
        if (done) return;
        done = true;
        answer = value;
        answered.notify_all();
    }
};

QtMessageBoxSink::QtMessageBoxSink(TextLookup text, QObject* parent)
    : QObject(parent), text_(std::move(text)) {}

QtMessageBoxSink::~QtMessageBoxSink() { Close(); }

int QtMessageBoxSink::RefusingAnswer(uint32_t flags) {
    switch (flags & 0xF) {
        case kMbOkCancel:
            return kIdCancel;
        case kMbYesNo:
            return kIdNo;
        default:
            return kIdOk;
    }
}

int QtMessageBoxSink::Show(uint32_t stringId, uint32_t flags, std::stop_token stop) {
    std::string text = text_ ? text_(stringId) : std::string();
    if (text.empty()) text = "Message " + std::to_string(stringId);
    return ShowText(text, flags, std::move(stop));
}

int QtMessageBoxSink::ShowText(const std::string& text, uint32_t flags, std::stop_token stop) {
    // The raising thread names the owner; the UI thread finds its window when it shows the box.
    const WindowHandle owner = CurrentMessageBoxOwner();
    if (QThread::currentThread() == thread()) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return RefusingAnswer(flags);
        }
        return ShowOnUiThread(text, flags, owner);
    }

    auto pending = std::make_shared<Pending>(flags);
    {
        std::lock_guard lock(mutex_);
        if (closed_) return RefusingAnswer(flags);
        pending_.push_back(pending);
    }
    // The queued call dies with this sink; Close answers the waiting worker in that case.
    QMetaObject::invokeMethod(
        this,
        [this, pending, text, flags, owner] {
            {
                std::lock_guard lock(pending->mutex);
                if (pending->done) return;  // closed while it waited in the queue
            }
            pending->Answer(ShowOnUiThread(text, flags, owner));
        },
        Qt::QueuedConnection);

    std::unique_lock wait(pending->mutex);
    if (!pending->answered.wait(wait, stop, [&] { return pending->done; })) {
        // Stopped first: the queued call finds the box answered and drops it.
        pending->done = true;
        pending->answer = RefusingAnswer(flags);
    }
    const int answer = pending->answer;
    wait.unlock();

    std::lock_guard lock(mutex_);
    pending_.erase(std::remove(pending_.begin(), pending_.end(), pending), pending_.end());
    return answer;
}

int QtMessageBoxSink::ShowOnUiThread(const std::string& text, uint32_t flags, WindowHandle owner) {
    // A child of its owner, so made on the heap: should the owner go while the box is open,
    // the box goes with it and its modal loop returns.
    QPointer<QMessageBox> box = new QMessageBox(BoxOwner(owner));
    box->setWindowTitle(QGuiApplication::applicationDisplayName());
    box->setText(QString::fromStdString(text));
    QMessageBox::StandardButton escapeButton = QMessageBox::Ok;
    switch (flags & 0xF) {
        case kMbOkCancel:
            box->setIcon(QMessageBox::Question);
            box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            escapeButton = QMessageBox::Cancel;
            break;
        case kMbYesNo:
            box->setIcon(QMessageBox::Question);
            box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            escapeButton = QMessageBox::No;
            break;
        default:
            box->setIcon(QMessageBox::Warning);
            box->setStandardButtons(QMessageBox::Ok);
            break;
    }
    box->setEscapeButton(escapeButton);

    open_.push_back(box);
    const int pressed = box->exec();
    std::erase_if(open_, [&box](const QPointer<QMessageBox>& shown) {
        return shown.isNull() || shown == box;
    });
    delete box.data();

    switch (pressed) {
        case QMessageBox::Ok:
            return kIdOk;
        case QMessageBox::Cancel:
            return kIdCancel;
        case QMessageBox::Yes:
            return kIdYes;
        case QMessageBox::No:
            return kIdNo;
        default:
            return RefusingAnswer(flags);  // closed by Close(), or gone with its owner
    }
}

void QtMessageBoxSink::Close() {
    std::vector<std::shared_ptr<Pending>> pending;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        pending = pending_;
    }
    // A waiting worker gets the refusing answer; its box, if already on screen, is closed
    // below and its late answer is ignored.
    for (const auto& box : pending) box->Answer(RefusingAnswer(box->flags));
    if (QThread::currentThread() == thread()) {
        for (const QPointer<QMessageBox>& box : std::vector<QPointer<QMessageBox>>(open_)) {
            if (box) box->done(-1);
        }
    }
}

}  // namespace ormidon
