#include "platform/window/QtEventTime.h"

#include <qpa/qplatformnativeinterface.h>

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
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
    uint32_t now = QtEventTime();
    // Qt takes only a later time (as X compares times, which wrap): an earlier one is reached
    // going forward round the clock, in steps each of which comes after the last.
    constexpr uint32_t kLongestStep = 0x7fffffffU;
    while (now != 0 && now != time && !XTimeAfter(time, now)) {
        const uint32_t left = time - now;
        const uint32_t step = left > kLongestStep ? std::min(kLongestStep, left / 2) : left;
        set(screen, now + step);
        if (QtEventTime() != now + step) return false;
        now += step;
    }
    if (now != time) set(screen, time);
    return QtEventTime() == time;
}

}  // namespace ormidon
