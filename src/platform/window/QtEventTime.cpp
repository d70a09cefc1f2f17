#include "platform/window/QtEventTime.h"

#include <qpa/qplatformnativeinterface.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstring>

#include "platform/UserTime.h"
#include "platform/window/XcbConnection.h"

namespace ormidon {
namespace {

using SetTime = void (*)(QScreen*, uint32_t);

// Qt's setter of its time, which moves it only forward (as X compares times, which wrap).
SetTime Setter(QScreen*& screen) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    screen = QGuiApplication::primaryScreen();
    if (native == nullptr || screen == nullptr || xcb_internal::Connection() == nullptr)
        return nullptr;
    // Qt hands its functions out under one type of its own: the setter's is its true type.
    const auto function = native->nativeResourceFunctionForScreen("setapptime");
    if (function == nullptr) return nullptr;
    SetTime setter = nullptr;
    static_assert(sizeof setter == sizeof function);
    std::memcpy(&setter, &function, sizeof setter);
    return setter;
}

}  // namespace

uint32_t QtEventTime() {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (native == nullptr || screen == nullptr || xcb_internal::Connection() == nullptr) return 0;
    return static_cast<uint32_t>(
        reinterpret_cast<quintptr>(native->nativeResourceForScreen("apptime", screen)));
}

bool SetQtEventTime(uint32_t time) {
    QScreen* screen = nullptr;
    const SetTime set = Setter(screen);
    if (set == nullptr || time == 0) return false;
    const uint32_t now = QtEventTime();
    if (now == time) return true;
    // A millisecond before Qt's cannot be reached in two steps (below): one more before it is
    // as good, a time that comes no later than `time`.
    if (now != 0 && now - time == 1) time -= 1;
    if (now != 0 && !XTimeAfter(time, now)) {
        // Qt takes only a later time: first the time half the clock's round before `time`,
        // which comes after Qt's (X times wrap), then `time`, which comes after that one.
        const uint32_t halfway = time + 0x80000001U;
        if (!XTimeAfter(halfway, now)) return false;
        set(screen, halfway);
    }
    set(screen, time);
    return QtEventTime() == time;
}

}  // namespace ormidon
