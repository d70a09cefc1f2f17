#pragma once
// One key press acts once, in the window that got it. A key press that closes a window (Enter
// on Exit) must not act again on the window that gets the keyboard next: while the key is
// held, its auto-repeats go to that window, and so does its release, where a default button
// or a shortcut would take them as a press of their own.
//
// The guard watches the key events that the display hands to each top-level window and eats
// an auto-repeat, and a release, of a key whose press went to another window (one that has
// closed or lost the keyboard since) or to no window of this program.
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
    // Which window each held key was pressed in.
    std::map<uint64_t, QPointer<QWindow>> m_pressedIn;

    bool PressedIn(uint64_t key, const QWindow* window) const;
};

// Installs the guard on the running application (once).
void InstallKeyPressGuard();

}  // namespace ormidon
