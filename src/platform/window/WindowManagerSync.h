#pragma once
// A view of the display that the window manager settled: it has taken every request and event
// that came before the call (its own answers to them included, such as a window that it mapped
// or gave the keyboard meanwhile), as it answers the acts' probe (UserActs::Settle) in their
// order. A request for the stacking, which carries no time the window manager could weigh, is
// made on such a view only: the user's switch that the window manager took before is seen, and
// nothing of this program comes over it.
#include <QObject>
#include <functional>

namespace ormidon {

// Runs `done` on the window thread once the window manager settled everything before now (or
// once the probe's bound passed: a window manager that does not answer holds nothing); not when
// `context` went meanwhile. At once without a window manager, or off X11.
void AfterTheWindowManager(QObject* context, std::function<void()> done);

}  // namespace ormidon
