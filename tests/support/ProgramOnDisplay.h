#pragma once
// The real program on the display of the display tests, started as a terminal starts it,
// from a copy of the built program folder of its own; and what the display shows of whose
// window is where, read as the X server and the window manager have it, for the tests' checks
// and for a failure's message.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QPoint>
#include <QRect>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "XDisplay.h"

extern char** environ;

namespace ormidon::test {

// Whose a window is, for DescribeDisplay: the process that names itself on its windows
// (_NET_WM_PID), or one window, and what to call it.
struct WindowOwner {
    int64_t pid = 0;
    std::string name;
    uint32_t window = 0;
};

// The process that `window` names as its own (_NET_WM_PID); 0: none.
inline int64_t PidOf(const XDisplay& display, uint32_t window) {
    const auto pid = display.Values(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    return pid.empty() ? 0 : pid[0];
}

// The time of the user's last input to `window` as its program stamped it
// (_NET_WM_USER_TIME, on the window that _NET_WM_USER_TIME_WINDOW names where it names one);
// none when it has no stamp.
inline std::optional<uint32_t> UserTimeOf(const XDisplay& display, uint32_t window) {
    const auto apart = display.Values(window, "_NET_WM_USER_TIME_WINDOW", XCB_ATOM_WINDOW);
    const auto time =
        display.Values(apart.empty() ? window : apart[0], "_NET_WM_USER_TIME", XCB_ATOM_CARDINAL);
    if (time.empty()) return std::nullopt;
    return time[0];
}

// The state that the window manager keeps for `window` (WM_STATE).
inline std::string StateOf(const XDisplay& display, uint32_t window) {
    const auto state = display.Values(window, "WM_STATE", display.Atom("WM_STATE"));
    if (state.empty()) return "no state";
    switch (state[0]) {
        case 0:
            return "withdrawn";
        case 1:
            return "normal";
        case 3:
            return "iconic";
        default:
            return "state " + std::to_string(state[0]);
    }
}

// True when the window manager shows `window` as it is (WM_STATE normal), not minimised.
inline bool NormalState(const XDisplay& display, uint32_t window) {
    const auto state = display.Values(window, "WM_STATE", display.Atom("WM_STATE"));
    return !state.empty() && state[0] == 1;
}

// True when `window` and every window it is in are mapped: it is on the screen.
inline bool Viewable(const XDisplay& display, uint32_t window) {
    xcb_generic_error_t* error = nullptr;
    XReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(
            display.Connection(), xcb_get_window_attributes(display.Connection(), window), &error),
        &std::free);
    std::free(error);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The window's title (_NET_WM_NAME, else WM_NAME).
inline std::string TitleOf(const XDisplay& display, uint32_t window) {
    const std::string title = display.Text(window, "_NET_WM_NAME");
    return title.empty() ? display.Text(window, "WM_NAME") : title;
}

// The top-level window that holds `window` (a frame of the window manager's, or the window
// itself where nobody framed it); 0 when it is not on the display.
inline uint32_t TopLevelOf(const XDisplay& display, uint32_t window) {
    for (uint32_t at = window;;) {
        xcb_generic_error_t* error = nullptr;
        XReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(display.Connection(), xcb_query_tree(display.Connection(), at),
                                 &error),
            &std::free);
        std::free(error);
        if (!tree) return 0;
        if (tree->parent == display.Root()) return at;
        at = tree->parent;
    }
}

// The top-level window that shows at `at` (the screen's pixels); 0: none, the root.
inline uint32_t TopLevelAt(const XDisplay& display, QPoint at) {
    xcb_generic_error_t* error = nullptr;
    XReply<xcb_translate_coordinates_reply_t> reply(
        xcb_translate_coordinates_reply(
            display.Connection(),
            xcb_translate_coordinates(display.Connection(), display.Root(), display.Root(),
                                      static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y())),
            &error),
        &std::free);
    std::free(error);
    return reply ? reply->child : 0;
}

// Where the inside of `window` is on the screen (the screen's pixels); empty when it is not
// on the display.
inline QRect RectOnScreen(const XDisplay& display, uint32_t window) {
    xcb_connection_t* connection = display.Connection();
    xcb_generic_error_t* error = nullptr;
    XReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), &error),
        &std::free);
    std::free(error);
    error = nullptr;
    XReply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, display.Root(), 0, 0),
            &error),
        &std::free);
    std::free(error);
    if (!geometry || !origin) return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

// A point of `part` of `window` (in the window's own pixels; empty: all of it) that no other
// window covers, in the screen's pixels, looked for from the part's middle out; none when
// every point of it is covered.
inline std::optional<QPoint> UncoveredPoint(const XDisplay& display, uint32_t window,
                                            QRect part = {}) {
    const QRect inside = RectOnScreen(display, window);
    const uint32_t top = TopLevelOf(display, window);
    if (inside.isEmpty() || top == 0) return std::nullopt;
    const QRect area = part.isEmpty() ? inside : part.translated(inside.topLeft()) & inside;
    const QPoint middle = area.center();
    constexpr int kStep = 8;
    for (int ring = 0; ring * kStep <= std::max(area.width(), area.height()); ++ring) {
        for (int dy = -ring; dy <= ring; ++dy) {
            for (int dx = -ring; dx <= ring; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
                const QPoint at = middle + QPoint(dx, dy) * kStep;
                if (area.contains(at) && TopLevelAt(display, at) == top) return at;
            }
        }
    }
    return std::nullopt;
}

// The windows that the window manager manages for process `pid` whose title begins with
// `title`, bottom to top.
inline std::vector<uint32_t> ManagedWindowsOf(const XDisplay& display, int64_t pid,
                                              std::string_view title) {
    std::vector<uint32_t> found;
    for (const uint32_t window : display.Stacking())
        if (PidOf(display, window) == pid && TitleOf(display, window).starts_with(title))
            found.push_back(window);
    return found;
}

// The display's view for a failure's message: the window manager's, the window with the
// keyboard and every window it manages bottom to top, each with whose it is (`owners`; a
// window that names no process of theirs is another program's), its title and its state; and
// where the X server has the input focus.
inline std::string DescribeDisplay(const XDisplay& display,
                                   const std::vector<WindowOwner>& owners) {
    const auto whose = [&](uint32_t window) -> std::string {
        if (window == 0) return "none";
        for (const WindowOwner& owner : owners)
            if (owner.window != 0 && owner.window == window) return owner.name;
        const int64_t pid = PidOf(display, window);
        for (const WindowOwner& owner : owners)
            if (owner.window == 0 && owner.pid != 0 && owner.pid == pid) return owner.name;
        return pid == 0 ? "another program" : "process " + std::to_string(pid);
    };
    const auto name = [&](uint32_t window) {
        char id[16];
        std::snprintf(id, sizeof id, "0x%x", window);
        return std::string(id) + " (" + whose(window) + ")";
    };
    std::string text = display.WindowManagerName() + ": active " + name(display.Active());
    xcb_generic_error_t* error = nullptr;
    XReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(display.Connection(), xcb_get_input_focus(display.Connection()),
                                  &error),
        &std::free);
    std::free(error);
    if (focus) {
        char id[16];
        std::snprintf(id, sizeof id, "0x%x", focus->focus);
        text += ", input focus " + std::string(id);
    }
    text += "; stacking, bottom to top:";
    for (const uint32_t window : display.Stacking())
        text += "\n  " + name(window) + " \"" + TitleOf(display, window) + "\" " +
                StateOf(display, window);
    return text;
}

// The real program, started as a terminal starts it: in this environment, without the
// startup notice that a launcher gives (DESKTOP_STARTUP_ID), from a program folder of its own
// (a copy of the built one, with its own Setting.ini) and with a runtime folder of its own. It
// is ended (SIGTERM, then killed past a bound) when the object goes, whatever state it is in.
class ProgramOnDisplay {
  public:
    // The program folder `built` (ORMIDON_PROGRAM_DIR) copied, with `settings` as Setting.ini.
    ProgramOnDisplay(const std::filesystem::path& built, std::string_view settings) {
        namespace fs = std::filesystem;
        for (const char* entry : {"ormidon", "Tamburo", "CtrlFile.ini", "alarm.wav"}) {
            std::error_code error;
            // The program finds its folder through /proc/self/exe: a link to it would name
            // the built folder, a hard link names this one.
            fs::create_hard_link(built / entry, m_folder / entry, error);
            if (error) fs::copy_file(built / entry, m_folder / entry, error);
        }
        std::error_code error;
        fs::create_directory_symlink(built / "BMP", m_folder / "BMP", error);
        WriteFile(m_folder / "Setting.ini", settings);
        fs::create_directory(m_runtime, error);
        fs::permissions(m_runtime, fs::perms::owner_all, error);
    }
    ~ProgramOnDisplay() { End(); }
    ProgramOnDisplay(const ProgramOnDisplay&) = delete;
    ProgramOnDisplay& operator=(const ProgramOnDisplay&) = delete;

    // Starts it; false when it could not be started.
    bool Start() {
        std::vector<std::string> environment{"XDG_RUNTIME_DIR=" + m_runtime.string()};
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string_view text(*variable);
            if (text.starts_with("DESKTOP_STARTUP_ID=") || text.starts_with("XDG_RUNTIME_DIR="))
                continue;
            environment.emplace_back(text);
        }
        std::vector<char*> envp;
        for (std::string& text : environment) envp.push_back(text.data());
        envp.push_back(nullptr);
        std::string program = (m_folder / "ormidon").string();
        char* argv[] = {program.data(), nullptr};
        const std::string log = (m_folder / "log.txt").string();
        posix_spawn_file_actions_t files;
        if (posix_spawn_file_actions_init(&files) != 0) return false;
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&m_pid, program.c_str(), &files, nullptr, argv, envp.data()) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&files);
        return m_pid != 0;
    }

    pid_t Pid() const { return m_pid; }

    // The end of what it printed (its log), at most `last` characters.
    std::string Log(size_t last = 8000) const {
        const std::string text = ReadFile(m_folder / "log.txt");
        return text.size() > last ? "..." + text.substr(text.size() - last) : text;
    }

    // True while it runs.
    bool Running() {
        if (m_pid == 0 || m_status) return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid) return true;
        m_status = status;
        return false;
    }

    // Asks it to end as a logout does (SIGTERM: it closes as its windows' close does).
    void AskToEnd() {
        if (Running()) ::kill(m_pid, SIGTERM);
    }
    // Its wait status once it ended; none while it runs, when it was killed or never ran.
    std::optional<int> Status() { return Running() || m_killed ? std::nullopt : m_status; }

    // Asks it to end and waits up to `boundMs` for its end; one still running then is
    // killed. Its wait status; none when it was killed or never ran.
    std::optional<int> End(int boundMs = 30'000) {
        if (m_pid == 0) return std::nullopt;
        if (Running()) {
            AskToEnd();
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
            while (Running() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (Running()) {
                ::kill(m_pid, SIGKILL);
                int status = 0;
                ::waitpid(m_pid, &status, 0);
                m_killed = true;
                m_status = status;
            }
        }
        if (m_killed) return std::nullopt;
        return m_status;
    }

  private:
    TempFolder m_folder;
    std::filesystem::path m_runtime = m_folder / "runtime";
    pid_t m_pid = 0;
    std::optional<int> m_status;
    bool m_killed = false;
};

}  // namespace ormidon::test
