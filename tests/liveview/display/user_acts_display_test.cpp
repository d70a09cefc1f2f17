// The real program on a real X display with a window manager (openbox and metacity), started
// as a terminal starts it while the user works in another program: the start is the user's
// act in the program, so its login window opens in front with the keyboard, and so does the
// main window that the login opens, whatever the window manager did with the keyboard as the
// login window closed. Only what the display shows is read: the active window, the stacking
// and the windows' states. Started while the user goes on typing in the other program (a key
// there a moment after the start, before the login window maps), the login window still opens
// shown, not minimised nor hidden: the user's start opened it, and the window manager decides
// whether it comes in front, or is listed and asks for attention.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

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
constexpr uint32_t kLetterXKeysym = 0x0078;

// A key of the user's, pressed and released through XTest where the keyboard is, from a thread
// and a connection of its own that nothing waits for: a number of milliseconds after Go()
// (none: a negative number), or as the first top-level window of another client is created
// (not one of a few pixels, which a toolkit keeps for itself; nor the window manager's, nor
// `other`'s), whichever comes first: before the first window of a program that starts maps.
// The thread ends (request, wake, join) when this goes.
class KeyAtAMoment {
  public:
    KeyAtAMoment(uint32_t keysym, int delayMs, uint32_t other)
        : m_connection(xcb_connect(nullptr, nullptr)), m_delay(delayMs) {
        if (xcb_connection_has_error(m_connection) != 0 || ::pipe(m_wake) != 0) return;
        const xcb_query_extension_reply_t* xtest =
            xcb_get_extension_data(m_connection, &xcb_test_id);
        if (xtest == nullptr || xtest->present == 0) return;
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        m_root = xcb_setup_roots_iterator(setup).data->root;
        m_idMask = setup->resource_id_mask;
        m_notOf = {setup->resource_id_base & ~m_idMask, other & ~m_idMask};
        static constexpr char kCheck[] = "_NET_SUPPORTING_WM_CHECK";
        XReply<xcb_intern_atom_reply_t> check(
            xcb_intern_atom_reply(
                m_connection, xcb_intern_atom(m_connection, 0, sizeof kCheck - 1, kCheck), nullptr),
            &std::free);
        if (check) {
            XReply<xcb_get_property_reply_t> manager(
                xcb_get_property_reply(
                    m_connection,
                    xcb_get_property(m_connection, 0, m_root, check->atom, XCB_ATOM_WINDOW, 0, 1),
                    nullptr),
                &std::free);
            if (manager && manager->format == 32 &&
                xcb_get_property_value_length(manager.get()) >= 4)
                m_notOf.push_back(
                    *static_cast<const uint32_t*>(xcb_get_property_value(manager.get())) &
                    ~m_idMask);
        }
        m_keycode = KeycodeOf(m_connection, keysym);
        if (m_keycode == 0) return;
        const uint32_t substructure = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &substructure);
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        m_thread = std::thread([this] { Run(); });
    }
    ~KeyAtAMoment() {
        if (m_thread.joinable()) {
            m_stop = true;
            Wake();
            m_thread.join();
        }
        for (const int end : m_wake)
            if (end >= 0) ::close(end);
        xcb_disconnect(m_connection);
    }
    KeyAtAMoment(const KeyAtAMoment&) = delete;
    KeyAtAMoment& operator=(const KeyAtAMoment&) = delete;

    // False when the display has no XTest or no such key.
    bool Ready() const { return m_thread.joinable(); }
    // The delay runs from now, and a creation counts.
    void Go() {
        {
            std::lock_guard lock(m_mutex);
            m_going = true;
            if (m_delay >= 0)
                m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_delay);
        }
        Wake();
    }
    // The key went, and the server took it.
    bool Pressed() const { return m_pressed; }
    // It went at a window's creation, before its delay ran out.
    bool AtCreation() const { return m_atCreation; }
    // The display's time once the server took it.
    uint32_t Time() const { return m_time; }

  private:
    static constexpr int kFewPixels = 8;

    void Wake() {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
    }
    void Run() {
        const int fd = xcb_get_file_descriptor(m_connection);
        while (!m_stop && !m_pressed && xcb_connection_has_error(m_connection) == 0) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const auto* made = reinterpret_cast<const xcb_create_notify_event_t*>(event);
                if ((event->response_type & 0x7f) == XCB_CREATE_NOTIFY && made->parent == m_root &&
                    made->override_redirect == 0 && made->width > kFewPixels &&
                    made->height > kFewPixels &&
                    std::find(m_notOf.begin(), m_notOf.end(), made->window & ~m_idMask) ==
                        m_notOf.end())
                    m_created = true;
                std::free(event);
            }
            bool going = false;
            std::optional<std::chrono::steady_clock::time_point> deadline;
            {
                std::lock_guard lock(m_mutex);
                going = m_going;
                deadline = m_deadline;
            }
            const auto now = std::chrono::steady_clock::now();
            const bool late = deadline && now >= *deadline;
            if (going && (m_created || late)) {
                Press(!late);
                break;
            }
            int wait = -1;
            if (deadline)
                wait = static_cast<int>(
                           std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now)
                               .count()) +
                       1;
            pollfd waits[] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            ::poll(waits, 2, wait);
            if ((waits[1].revents & POLLIN) != 0) {
                char bytes[16];
                [[maybe_unused]] const ssize_t got = ::read(m_wake[0], bytes, sizeof bytes);
            }
        }
    }
    void Press(bool atCreation) {
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, m_keycode, XCB_CURRENT_TIME, XCB_NONE, 0,
                            0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, m_keycode, XCB_CURRENT_TIME, XCB_NONE, 0,
                            0, 0);
        // The display's time right after: a change of a property of a window of this
        // connection's own.
        const xcb_window_t probe = xcb_generate_id(m_connection);
        const uint32_t changes = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, probe, m_root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &changes);
        const uint32_t mark = 1;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, probe, XCB_ATOM_WM_NAME,
                            XCB_ATOM_CARDINAL, 32, 1, &mark);
        xcb_flush(m_connection);
        const int fd = xcb_get_file_descriptor(m_connection);
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kDisplayBoundMs);
        while (m_time == 0 && !m_stop && xcb_connection_has_error(m_connection) == 0 &&
               std::chrono::steady_clock::now() < end) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && change->window == probe)
                    m_time = change->time;
                std::free(event);
            }
            pollfd wait{fd, POLLIN, 0};
            if (m_time == 0) ::poll(&wait, 1, 100);
        }
        xcb_destroy_window(m_connection, probe);
        xcb_flush(m_connection);
        m_atCreation = atCreation;
        m_pressed = true;
    }

    xcb_connection_t* m_connection;
    int m_delay;
    xcb_window_t m_root = 0;
    uint32_t m_idMask = 0;
    // The id bases of the clients whose windows do not count: this one's, the other program's,
    // the window manager's.
    std::vector<uint32_t> m_notOf;
    uint8_t m_keycode = 0;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    // Guarded by m_mutex.
    bool m_going = false;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    // The thread's own.
    bool m_created = false;
    std::atomic<bool> m_pressed{false};
    std::atomic<bool> m_atCreation{false};
    std::atomic<uint32_t> m_time{0};
};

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

// A key of the user's in the other program, a moment after the start.
struct KeyAfterTheStart {
    const char* name;
    // After the start; negative: none, at the creation of the program's first window only.
    int delayMs;
    // The other program stamps the key on its window (_NET_WM_USER_TIME), as a toolkit does:
    // a window manager that weighs times then knows of it; or it stamps none.
    bool stamped;
};

void PrintTo(const KeyAfterTheStart& row, std::ostream* out) { *out << row.name; }

class KeyAfterTheStartTest : public ProgramStartTest,
                             public ::testing::WithParamInterface<KeyAfterTheStart> {};

TEST_P(KeyAfterTheStartTest, WithAWindowManagerTheLoginWindowOpensShown) {
    const KeyAfterTheStart row = GetParam();
    editor = other.NewWindow("Another program");
    if (row.stamped) other.StampPresses(editor);
    ASSERT_TRUE(WaitFor([&] { return display.Managed(editor) && NormalState(display, editor); }))
        << "the other program's window was not shown: " << View();
    // Its frame may show a moment after the window manager listed it.
    std::optional<QPoint> inEditor;
    ASSERT_TRUE(WaitFor([&] { return (inEditor = UncoveredPoint(display, editor)).has_value(); }))
        << "nothing of the other program's window can be clicked: " << View();
    display.ClickAt(*inEditor);
    ASSERT_TRUE(WaitFor([&] { return display.Active() == editor; }))
        << "the click did not give the other program the keyboard: " << View();

    // Started as from a terminal; the user goes on typing in the other program.
    program.emplace(BuiltProgramFolder(), "[Ormidon]\nServer Name=127.0.0.1\nServerPort=" +
                                              std::to_string(device.Port()) +
                                              "\nUsername=viewer\n");
    KeyAtAMoment key(kLetterXKeysym, row.delayMs, editor);
    ASSERT_TRUE(key.Ready()) << "no XTest on the display, or no key x";
    ASSERT_TRUE(program->Start()) << "the program did not start";
    key.Go();
    ASSERT_TRUE(WaitFor([&] { return key.Pressed(); })) << "the key never went";
    uint32_t login = 0;
    ASSERT_TRUE(WaitFor([&] {
        login = WindowOfTheProgram("Login");
        return login != 0;
    })) << "no login window: "
        << View();
    const auto describe = [&] {
        const auto time = UserTimeOf(display, login);
        return "the key at " + std::to_string(key.Time()) +
               (key.AtCreation() ? " (at the creation of a window of the program's)" : "") +
               ", the login window's user time " +
               (time ? std::to_string(*time) : std::string("none")) +
               (display.HasState(login, "_NET_WM_STATE_HIDDEN") ? ", hidden" : "") +
               (display.AsksForAttention(login) ? ", asks for attention" : "") + "; " + View();
    };
    // On the screen as it is; in front with the keyboard, or asking for attention (marked, or
    // urgent where the window manager marks no window in full view).
    const auto shown = [&] {
        return NormalState(display, login) && Viewable(display, login) &&
               !display.HasState(login, "_NET_WM_STATE_HIDDEN") &&
               (display.Active() == login || display.AsksForAttention(login));
    };
    EXPECT_TRUE(WaitFor(shown)) << "the login window is not shown: " << describe();
    // So it stays once the window manager and the program took every event.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(display.SyncWithWindowManager());
        ASSERT_TRUE(SyncWithProgramOf(login)) << "the program did not answer: " << describe();
    }
    EXPECT_TRUE(shown()) << "settled: " << describe();
}

INSTANTIATE_TEST_SUITE_P(Key, KeyAfterTheStartTest,
                         ::testing::Values(KeyAfterTheStart{"At0msStamped", 0, true},
                                           KeyAfterTheStart{"At100msStamped", 100, true},
                                           KeyAfterTheStart{"At300msStamped", 300, true},
                                           KeyAfterTheStart{"At500msStamped", 500, true},
                                           KeyAfterTheStart{"At0ms", 0, false},
                                           KeyAfterTheStart{"At100ms", 100, false},
                                           KeyAfterTheStart{"At300ms", 300, false},
                                           KeyAfterTheStart{"At500ms", 500, false},
                                           KeyAfterTheStart{"AtItsFirstWindowStamped", -1, true},
                                           KeyAfterTheStart{"AtItsFirstWindow", -1, false}),
                         [](const ::testing::TestParamInfo<KeyAfterTheStart>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace ormidon::test
