/*
 * Asks the operator, from any thread, for a file name to save a disc image to. A Qt save dialog is
 * built from a filter of pipe-separated pairs. On the UI thread the dialog runs at once. From any
 * other thread it is queued to the UI thread, and the caller blocks until an answer comes or its
 * stop token fires. An empty string means no file: the dialog was cancelled, the task could not be
 * queued, or the wait was stopped.
 */
#include "backup/DiscBurnPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/window/DialogOwner.h"
#include "platform/window/UiThread.h"

namespace {

// "Name (*.x)|*.x|Other (*.*)|*.*" → "Name (*.x);;Other (*.*)": each pair's shown text.
QString QtFilter(const std::string& filter) {
    // Only the even-indexed parts are kept, which are the shown texts; the odd ones are the bare
    // patterns.
    const QStringList parts = QString::fromStdString(filter).split('|', Qt::SkipEmptyParts);
    QStringList shown;
    for (qsizetype i = 0; i < parts.size(); i += 2) shown << parts[i];
    return shown.join(";;");
}

// Returns an empty string when the operator cancels or selects nothing.
std::string AskNow(const std::string& suggested, const std::string& filter) {
    QFileDialog dialog(nullptr, QString(), QString::fromStdString(suggested), QtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The burn runs on a worker: the dialog belongs to the window the operator is in.
    QWidget* opener = QApplication::activeWindow();
    ormidon::SetDialogOwner(&dialog,
                            opener != nullptr ? opener : QApplication::activeModalWidget());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

}  // namespace

// Shared state lives in a shared_ptr so the queued task can still reach it after this function has
// returned from a stopped wait.
std::string QtDiscBurnPrompts::AskImageFile(const std::string& suggested, const std::string& filter,
                                            std::stop_token stop) {
    if (ormidon::IsUiThread()) return AskNow(suggested, filter);
    struct Pending {
        std::mutex mutex;
        std::condition_variable_any answered;
        bool done = false;
        std::string file;
    };
    auto pending = std::make_shared<Pending>();
    // The task copies the strings it needs, since the caller's references may be gone when it
    // runs.
    const bool queued = ormidon::RunOnUiThread([pending, suggested, filter] {
        {
            std::lock_guard lock(pending->mutex);
            // A task that runs after the caller gave up shows no dialog at all.
            if (pending->done) return;  // the burn stopped waiting
        }
        std::string file = AskNow(suggested, filter);
        std::lock_guard lock(pending->mutex);
        pending->file = std::move(file);
        pending->done = true;
        pending->answered.notify_all();
    });
    // The wait holds the mutex, so this cannot race with the task's check of done.
    if (!queued) return {};
    std::unique_lock lock(pending->mutex);
    if (!pending->answered.wait(lock, stop, [&] { return pending->done; })) {
        // Setting done under the lock tells a task that has not started yet to skip the dialog; an
        // answer from a dialog already open is dropped.
        pending->done = true;
        return {};
    }
    return pending->file;
}
