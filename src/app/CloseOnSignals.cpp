#include "app/CloseOnSignals.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <string>

#include "core/TraceFile.h"
#include "liveview/CQuorrelDlg.h"
#include "tools/LoginDialog.h"

const char* const kSignalCloseTrace = "the program closes on signal ";

namespace {

// Each step gives the window it closed time to run its own close and its modal run to
// return before the next window is looked at.
constexpr int kStepMs = 10;

template <typename Window>
Window* VisibleWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace

CloseOnSignals::CloseOnSignals(QObject* parent)
    : QObject(parent), signals_([this](int signalNumber) { Request(signalNumber); }) {
    steps_.setInterval(kStepMs);
    connect(&steps_, &QTimer::timeout, this, [this] { Step(); });
}

void CloseOnSignals::Request(int signalNumber) {
    WriteTraceFile(kSignalCloseTrace + std::to_string(signalNumber));
    if (requested_) return;
    requested_ = true;
    steps_.start();
    Step();
}

void CloseOnSignals::Step() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && !qobject_cast<CQuorrelDlg*>(modal) &&
        !qobject_cast<LoginDialog*>(modal)) {
        if (auto* found = qobject_cast<QDialog*>(modal)) {
            // A window may delete itself as it closes.
            QPointer<QDialog> dialog(found);
            dialog->reject();
            // A window that stays open on Esc (the device search, an idle upgrade window)
            // ends as its window's close ends it.
            if (dialog && dialog->isVisible()) dialog->done(QDialog::Rejected);
        } else {
            modal->close();
        }
        return;
    }
    if (auto* mainWindow = VisibleWindow<CQuorrelDlg>()) {
        // The close button's path: the window manager's close takes it too.
        mainWindow->close();
        return;
    }
    if (auto* login = VisibleWindow<LoginDialog>()) login->reject();
}
