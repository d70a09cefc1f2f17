/*
 * Holds callbacks until the window manager has answered the probe that UserActs took when each was
 * added, then posts each to its context's thread. One Waiting object, parented to the UserActs
 * instance, keeps the entries in the order added and drains them each time UserActs emits Settled.
 */
#include "platform/window/WindowManagerSync.h"

#include <QMetaObject>
#include <QPointer>
#include <deque>
#include <utility>

#include "platform/window/UserActs.h"
#include "platform/window/WindowManager.h"

namespace ormidon {
namespace {

// What waits for the window manager's answers, in the order it was asked.
class Waiting : public QObject {
  public:
    explicit Waiting(UserActs* acts) : QObject(acts), m_acts(acts) {
        connect(acts, &UserActs::Settled, this, [this] { Run(); });
    }
    void Add(QObject* context, std::function<void()> done) {
        // Settle's probe number is what Answered must reach before `done` may run.
        m_waiting.push_back({m_acts->Settle(), QPointer<QObject>(context), std::move(done)});
    }

  private:
    struct Entry {
        uint64_t probe;
        QPointer<QObject> context;
        std::function<void()> done;
    };
    void Run() {
        const uint64_t answered = m_acts->Answered();
        // Stops at the first entry not answered yet: with probes 4 and 5 waiting and Answered at
        // 4, only the first runs.
        while (!m_waiting.empty() && m_waiting.front().probe <= answered) {
            Entry entry = std::move(m_waiting.front());
            m_waiting.pop_front();
            // An entry whose context was destroyed meanwhile is dropped without running.
            if (entry.context != nullptr)
                QMetaObject::invokeMethod(entry.context, std::move(entry.done),
                                          Qt::QueuedConnection);
        }
    }
    UserActs* m_acts;
    std::deque<Entry> m_waiting;
};

Waiting* TheWaiting(UserActs* acts) {
    // The Waiting dies with its UserActs parent; the QPointer then reads null and a new one is
    // made.
    static QPointer<Waiting> waiting;
    if (waiting == nullptr) waiting = new Waiting(acts);
    return waiting.data();
}

}  // namespace

void AfterTheWindowManager(QObject* context, std::function<void()> done) {
    UserActs* acts = UserActs::Instance();
    // With no UserActs or no window manager nothing would answer, so `done` is queued at once.
    if (acts == nullptr || !WindowManagerRuns()) {
        QMetaObject::invokeMethod(context, std::move(done), Qt::QueuedConnection);
        return;
    }
    TheWaiting(acts)->Add(context, std::move(done));
}

}  // namespace ormidon
