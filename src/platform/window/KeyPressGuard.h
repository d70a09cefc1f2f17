#pragma once
// One key press acts once, in the window that got it. A key press that closes a window (Enter
// on Exit) must not act again on the window that gets the keyboard next: while the key is
// held, its auto-repeats go to that window, and so does its release, where a default button
// or a shortcut would take them as a press of their own.
//
// The guard watches the key events that the display hands to each top-level window and eats
// an auto-repeat, and a release, of a key whose press went to another window (one that has
// closed or lost the keyboard since) or to no window of this program; and whatever the
// display still hands to a window that closed. Some displays repeat a
// held key as a release and a press of the same moment: those count as its repeats.
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <cstdint>
#include <map>

class QKeyEvent;

namespace ormidon {

class KeyPressGuard : public QObject {
  public:
    // Watches every key event of the application `parent` until it is deleted with it.
    explicit KeyPressGuard(QObject* parent);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The window that each key's last press went to, and that press's release.
    struct Held {
        QPointer<QWindow> window;
        bool released = false;
        unsigned long releasedAt = 0;
    };
    std::map<uint64_t, Held> m_held;

    bool PressedIn(uint64_t key, const QWindow* window) const;
    // True for an auto-repeat of the key, marked or not.
    bool Repeats(uint64_t key, const QKeyEvent& event) const;
};

// Installs the guard on the running application (once).
void InstallKeyPressGuard();

}  // namespace ormidon
