// The real program on a real X display with a window manager (openbox and metacity), started
// as a terminal starts it while the user works in another program: the start is the user's
// act in the program, so its login window opens in front with the keyboard, and so does the
// main window that the login opens, whatever the window manager did with the keyboard as the
// login window closed. Only what the display shows is read: the active window, the stacking
// and the windows' states.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>

#include "../../support/BuiltProgramFolder.h"
#include "../../support/DisplayGuard.h"
#include "../../support/OtherProgram.h"
#include "../../support/ProgramOnDisplay.h"
#include "../../support/TypablePort.h"
#include "../../support/XTestDisplay.h"
#include "platform/window/WindowManager.h"
#include "platform/window/testing/WindowTesting.h"
#include "sim/SimulatedRecorder.h"

namespace ormidon::test {
namespace {

constexpr uint32_t kReturnKeysym = 0xff0d;

class ProgramStartTest : public ormidon::testing::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        guard.Start(modalBound);
        ASSERT_TRUE(display.Open()) << "not an X display with XTest: QT_QPA_PLATFORM=xcb";
        ASSERT_TRUE(ormidon::WindowManagerRuns()) << "the display has no window manager";
        ASSERT_TRUE(other.Connected()) << "the other program cannot reach the display";
        ASSERT_TRUE(WaitFor([&] { return display.Stacking().empty(); }))
            << "windows of an earlier test are still on the display: " << View();
        ASSERT_TRUE(StartOnTypablePort(device));
        device.SetDeviceInfo("LINKDEVICE", "14");
    }
    void TearDown() override {
        if (program && HasFailure()) std::cout << "The program's log:\n" << program->Log() << "\n";
        // The program ends while the recorder it is logged in to still answers.
        program.reset();
        device.Stop();
    }

    // The display's view, with whose each window is.
    std::string View() const {
        return DescribeDisplay(display,
                               {{.pid = program ? program->Pid() : 0, .name = "the program"},
                                {.name = "the other program", .window = editor},
                                {.pid = ::getpid(), .name = "this test"}});
    }

    // The program's window that the window manager manages whose title begins with `title`, of
    // the type that `type` names (_NET_WM_WINDOW_TYPE_...; null: any); 0: none.
    uint32_t WindowOfTheProgram(const char* title, const char* type = nullptr) const {
        for (const uint32_t window : ManagedWindowsOf(display, program->Pid(), title)) {
            const auto types = display.Values(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM);
            if (type == nullptr ||
                std::find(types.begin(), types.end(), display.Atom(type)) != types.end())
                return window;
        }
        return 0;
    }

    // `window` is shown as it is (not minimised), has the keyboard and stands above the other
    // program's window.
    bool InFront(uint32_t window) const {
        return display.Active() == window && NormalState(display, window) &&
               display.Above(window, editor);
    }

    // The user types `text` (lower-case letters and digits) and Return.
    void Type(const std::string& text) const {
        for (const char letter : text) ASSERT_TRUE(display.Key(static_cast<uint8_t>(letter)));
        ASSERT_TRUE(display.Key(kReturnKeysym));
    }

    DisplayGuard guard;
    XTestDisplay display;
    OtherProgram other;
    uint32_t editor = 0;
    sim::SimulatedRecorder device{sim::RecorderSetup{{}, {{"viewer", "secret", 30}}}};
    // Goes before the recorder.
    std::optional<ProgramOnDisplay> program;
};

TEST_F(ProgramStartTest, WithAWindowManagerTheProgramStartedFromAnotherProgramOpensInFront) {
    // The user works in another program: a click in its window gives it the keyboard.
    editor = other.NewWindow("Another program");
    ASSERT_TRUE(WaitFor([&] { return display.Managed(editor) && NormalState(display, editor); }))
        << "the other program's window was not shown: " << View();
    const auto inEditor = UncoveredPoint(display, editor);
    ASSERT_TRUE(inEditor) << "nothing of the other program's window can be clicked: " << View();
    display.ClickAt(*inEditor);
    ASSERT_TRUE(WaitFor([&] { return display.Active() == editor; }))
        << "the click did not give the other program the keyboard: " << View();

    // Then starts the program, as from a terminal: no launcher tells of the start. The login
    // window is filled in from Setting.ini but for the password.
    program.emplace(BuiltProgramFolder(), "[Ormidon]\nServer Name=127.0.0.1\nServerPort=" +
                                              std::to_string(device.Port()) +
                                              "\nUsername=viewer\n");
    ASSERT_TRUE(program->Start()) << "the program did not start";
    uint32_t login = 0;
    ASSERT_TRUE(WaitFor([&] {
        login = WindowOfTheProgram("Login");
        return login != 0;
    })) << "no login window: "
        << View();
    ASSERT_TRUE(WaitFor([&] { return InFront(login); }))
        << "the login window did not open in front with the keyboard: " << View();

    // The user types the password and Enter there: the main window opens in front.
    ASSERT_NO_FATAL_FAILURE(Type("secret"));
    uint32_t main = 0;
    EXPECT_TRUE(WaitFor([&] {
        // Not a message box, which bears the program's name too.
        main = WindowOfTheProgram("Ormidon", "_NET_WM_WINDOW_TYPE_NORMAL");
        return main != 0 && InFront(main);
    })) << (main == 0 ? "no main window: " : "the main window is not in front: ")
        << View();
    EXPECT_FALSE(display.Managed(login)) << "the login window stays: " << View();
    // It stays there once the window manager took every request made so far.
    EXPECT_TRUE(display.SyncWithWindowManager());
    EXPECT_TRUE(main != 0 && InFront(main)) << "the main window lost the front: " << View();

    // A logout ends it as its close does, within its bound.
    program->AskToEnd();
    ASSERT_TRUE(WaitFor([&] { return !program->Running(); }, 2 * kDisplayBoundMs))
        << "the program did not end on SIGTERM";
    const std::optional<int> status = program->Status();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
}

}  // namespace
}  // namespace ormidon::test
