#include "platform/window/WindowManagerSync.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <utility>

#include "platform/window/WindowManager.h"
#include "platform/window/XcbConnection.h"

namespace ormidon {
namespace {

using xcb_internal::Atoms;
using xcb_internal::Connection;

// A window manager that does not answer within this long does not hold what waits for it.
constexpr int kBoundMs = 1000;
// How many times a view is asked for again because requests for the keyboard went out while
// it was asked for: a run of them holds nothing for longer.
constexpr int kAskedAgain = 3;

// Requests for the keyboard made so far.
uint64_t g_keyboardAsked = 0;

// The unmapped window whose frame extents are asked for, and what waits for each answer, in
// the order of the requests.
class Probe : public QObject, public QAbstractNativeEventFilter {
  public:
    explicit Probe(QObject* parent) : QObject(parent) {
        xcb_connection_t* connection = Connection();
        if (connection == nullptr) return;
        m_root = xcb_internal::Root(connection);
        if (m_root == 0) return;
        static constexpr const char* kNames[] = {"_NET_FRAME_EXTENTS",
                                                 "_NET_REQUEST_FRAME_EXTENTS"};
        const auto atoms = Atoms(connection, kNames);
        m_extents = atoms[0];
        m_request = atoms[1];
        m_window = xcb_generate_id(connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, m_root, -100, -100, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        xcb_flush(connection);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Probe() override {
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeNativeEventFilter(this);
        if (xcb_connection_t* connection = Connection(); connection != nullptr && m_window != 0) {
            xcb_destroy_window(connection, m_window);
            xcb_flush(connection);
        }
    }

    bool Ready() const { return m_window != 0 && m_extents != 0 && m_request != 0; }

    void Ask(QObject* context, std::function<void()> done, int again = kAskedAgain) {
        xcb_connection_t* connection = Connection();
        xcb_delete_property(connection, m_window, m_extents);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = m_window;
        message.type = m_request;
        xcb_send_event(connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
        const uint64_t number = ++m_asked;
        m_waiting.push_back(
            {number, QPointer<QObject>(context), std::move(done), g_keyboardAsked, again});
        QTimer::singleShot(kBoundMs, this, [this, number] { AnswerUpTo(number); });
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || message == nullptr || m_waiting.empty())
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
        // Each answer sets the extents anew, once.
        if (property->window == m_window && property->atom == m_extents &&
            property->state == XCB_PROPERTY_NEW_VALUE)
            AnswerUpTo(m_waiting.front().number);
        return false;
    }

  private:
    struct Waiting {
        uint64_t number;
        QPointer<QObject> context;
        std::function<void()> done;
        uint64_t keyboardAsked;  // the requests for the keyboard made when it was asked
        int again;               // how many more times it may be asked for again
    };

    // Everything asked up to request `number` is answered, on the window thread's next turn.
    void AnswerUpTo(uint64_t number) {
        while (!m_waiting.empty() && m_waiting.front().number <= number) {
            Waiting waiting = std::move(m_waiting.front());
            m_waiting.pop_front();
            if (waiting.context == nullptr) continue;
            if (waiting.keyboardAsked != g_keyboardAsked && waiting.again > 0) {
                // A request for the keyboard went out after it: the window manager is to take
                // that one too.
                QMetaObject::invokeMethod(
                    this,
                    [this, waiting = std::move(waiting)]() mutable {
                        Ask(waiting.context, std::move(waiting.done), waiting.again - 1);
                    },
                    Qt::QueuedConnection);
                continue;
            }
            QMetaObject::invokeMethod(waiting.context, std::move(waiting.done),
                                      Qt::QueuedConnection);
        }
    }

    uint32_t m_root = 0;
    uint32_t m_window = 0;
    uint32_t m_extents = 0;
    uint32_t m_request = 0;
    uint64_t m_asked = 0;
    std::deque<Waiting> m_waiting;
};

Probe* TheProbe() {
    static QPointer<Probe> probe;
    if (probe == nullptr && QCoreApplication::instance() != nullptr)
        probe = new Probe(QCoreApplication::instance());
    return probe.data();
}

}  // namespace

void KeyboardAsked() { ++g_keyboardAsked; }

void AfterTheWindowManager(QObject* context, std::function<void()> done) {
    Probe* probe = Connection() != nullptr && WindowManagerRuns() ? TheProbe() : nullptr;
    if (probe == nullptr || !probe->Ready()) {
        QMetaObject::invokeMethod(context, std::move(done), Qt::QueuedConnection);
        return;
    }
    probe->Ask(context, std::move(done));
}

}  // namespace ormidon
