#pragma once
// Keeps the user's time (platform/UserTime.h) from what the display tells this program: a key
// or button press in one of its windows, the window manager making one of its windows, or one
// of the partner's, the window with the keyboard, and the partner's own record of the user's
// presses in its windows (_NET_WM_USER_TIME) while one of them has the keyboard. Tells, once
// for a run of events, that the window with the keyboard changed. Nothing off X11.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <vector>

class QSocketNotifier;
struct xcb_connection_t;

namespace ormidon {

class UserTimeWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
  public:
    // The one watch of the application; null before InstallUserTimeWatch.
    static UserTimeWatch* Instance();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Follows the user's time that the partner's window `window` keeps (_NET_WM_USER_TIME,
    // which it writes at each press in it), from now on: a press in it is told of even where the
    // window manager names it active only later, or never (it went at once). `notified`: the
    // time up to which its present value may be taken (0: none is taken now).
    void FollowPartnerWindow(uint64_t window, uint32_t notified = 0);

  signals:
    // The window manager named another window active (the user's time is noted by then).
    void ActiveWindowChanged();

  private:
    friend void InstallUserTimeWatch();
    explicit UserTimeWatch(QObject* parent);
    ~UserTimeWatch() override;
    void OnActiveWindow(uint32_t time);
    // The partner's user time as its window `timeWindow` keeps it, told of at `notified`
    // (`changed`: by a change of that time).
    void NotePartnerTime(uint32_t timeWindow, uint32_t notified, bool changed);
    // The requests that pagers and task bars send the window manager: a switch of the user's
    // to a window of this program that has the keyboard already changes nothing that the
    // window manager tells, but the window manager takes its time for the user's.
    void WatchRequests();
    void ReadRequests();

    uint32_t m_root = 0;
    uint32_t m_active = 0;
    uint32_t m_userTime = 0;
    uint8_t m_inputOpcode = 0;  // the XInput extension's events; 0 without it
    // The window that holds the partner's user time while the partner has the keyboard.
    // The windows that hold the user times of the partner's windows followed.
    std::vector<uint32_t> m_partnerTimeWindows;
    // The window that had the keyboard at the last change, and whether it was this program's
    // or the partner's.
    uint32_t m_lastActive = 0;
    bool m_lastActiveHere = false;
    bool m_pending = false;
    xcb_connection_t* m_requests = nullptr;
    QSocketNotifier* m_pRequests = nullptr;
};

// Installs the watch on the running application (once).
void InstallUserTimeWatch();

}  // namespace ormidon
