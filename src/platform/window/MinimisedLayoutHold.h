#pragma once
// A minimised window stays minimised while its contents change. Qt's xcb window (read from Qt
// 6.4) takes every new size of a top-level window for a wish to show it normally: it maps
// the window again, and a window manager shows it and may give it the keyboard. A label's
// new text grows a window's layout, which resizes the window: a download's progress or a
// player's texts would bring up a window the user, or the opening rule, minimised.
//
// The hold keeps the layout of a minimised top-level window from being done until the window
// is shown again; then it is done at once.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace ormidon {

class MinimisedLayoutHold : public QObject {
  public:
    // Watches the application `parent` until it is deleted with it.
    explicit MinimisedLayoutHold(QObject* parent);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::vector<QPointer<QWidget>> m_held;
};

// Installs the hold on the running application (once).
void InstallMinimisedLayoutHold();

}  // namespace ormidon
