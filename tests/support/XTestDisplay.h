#pragma once
// The display of the tests on a real X display with the pointer and the keys driven through
// XTest, as a user's hand would drive them. Only the test programs that link xcb-xtest
// include it.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QPoint>
#include <cstdint>
#include <cstdlib>

#include "XDisplay.h"

namespace ormidon::test {

class XTestDisplay : public XDisplay {
  public:
    // False when the display is not an X display with XTest.
    bool Open() {
        if (!XDisplay::Open()) return false;
        xcb_generic_error_t* error = nullptr;
        XReply<xcb_test_get_version_reply_t> version(
            xcb_test_get_version_reply(m_connection, xcb_test_get_version(m_connection, 2, 2),
                                       &error),
            &std::free);
        std::free(error);
        return version != nullptr;
    }

    void MovePointer(QPoint to) const {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root,
                            static_cast<int16_t>(to.x()), static_cast<int16_t>(to.y()), 0);
        xcb_flush(m_connection);
    }
    // The left button goes down, or up.
    void Button(bool press) const {
        xcb_test_fake_input(m_connection, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1,
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
    }
    // A press and release of the left button at once, as a tap gives: both reach the server
    // together.
    void Click() const {
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
        xcb_flush(m_connection);
    }
    // The same at `at` on the screen.
    void ClickAt(QPoint at) const {
        MovePointer(at);
        Click();
    }

    // The key code of `keysym` on the display; 0 when it has none.
    uint8_t Keycode(uint32_t keysym) const { return KeycodeOf(m_connection, keysym); }
    // The key of `keycode` goes down, or up.
    void KeyEvent(uint8_t keycode, bool press) const {
        xcb_test_fake_input(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode,
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
    }
    // A press and release of the key of `keysym`; false when the display has no such key.
    bool Key(uint32_t keysym) const {
        const uint8_t keycode = Keycode(keysym);
        if (keycode == 0) return false;
        KeyEvent(keycode, true);
        KeyEvent(keycode, false);
        return true;
    }
};

}  // namespace ormidon::test
