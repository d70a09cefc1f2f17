#pragma once
// Tells, on the window thread, when the window manager's view of the windows may have
// changed: its list of windows, their stacking or the window with the keyboard
// (_NET_CLIENT_LIST, _NET_CLIENT_LIST_STACKING, _NET_ACTIVE_WINDOW on the root), or the map,
// state or frame of a window of another program that is watched.
// A window that another program shows is so learnt of when it appears, not only when this
// program next looks. Nothing off X11.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <optional>

namespace ormidon {

class WindowListWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
  public:
    // What changed, as flags of Changed.
    enum Change : int {
        kWindowList = 1,
        kStacking = 2,
        kActiveWindow = 4,
        kWatchedMoved = 8,
        kWatchedMapped = 16,  // mapped, unmapped or destroyed
        kWatchedProperty = 32,
        kOwnMoved = 64,  // the window of this program's that TellOfMoves names
    };

    explicit WindowListWatch(QObject* parent = nullptr);
    // Stops watching, as Unwatch.
    ~WindowListWatch() override;

    // Also tells of `window`'s map, unmap, moves and property changes (any program's window;
    // 0 or an id beyond 32 bits is none). One window at a time: the one watched before is
    // no longer.
    void Watch(uint64_t window);
    // Stops watching the window watched: the events that the watch asked of it are given
    // back, those this connection took from it before are kept.
    void Unwatch();
    // Also tells when the display moved or configured `window`, a top-level window of this
    // program (0: none): the window manager's answer to a move that this program asked for
    // comes so even where it leaves the window where the program has it already, which Qt
    // does not tell of. A restack alone of the window is not told.
    void TellOfMoves(uint64_t window);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  signals:
    // Once for a run of events, after them: what changed over the run (Change flags).
    void Changed(int what);

  private:
    uint32_t m_root = 0;
    uint32_t m_clientList = 0;
    uint32_t m_stacking = 0;
    uint32_t m_active = 0;
    uint32_t m_window = 0;
    uint32_t m_own = 0;
    // The own window's place and size in the display's last real report of it.
    struct OwnPlace {
        int16_t x, y;
        uint16_t width, height;
        bool operator==(const OwnPlace&) const = default;
    };
    std::optional<OwnPlace> m_ownPlace;
    int m_pending = 0;
};

}  // namespace ormidon
