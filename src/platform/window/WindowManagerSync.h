#pragma once
// A view of the display that the window manager settled: it has taken every request and event
// that came before the call (its own answers to them included, such as a window that it mapped
// or gave the keyboard meanwhile), as it answers a request for a window's frame extents
// (_NET_REQUEST_FRAME_EXTENTS) in their order. A request for the stacking, which carries no
// time the window manager could weigh, is made on such a view only: the user's switch that the
// window manager took before is seen, and nothing of this program comes over it. A request for
// the keyboard made after the view was asked for is waited for too.
#include <QObject>
#include <functional>

namespace ormidon {

// Runs `done` on the window thread once the window manager settled everything before now (or
// once a bound passed: a window manager that does not answer holds nothing); not when
// `context` went meanwhile. At once without a window manager, or off X11.
void AfterTheWindowManager(QObject* context, std::function<void()> done);

// A request for the keyboard went out on this program's connection (this program's or Qt's
// own): a view the window manager settles only counts once it took that request too, since its
// answer (a switch of the user's that came meanwhile among them) changes what is wanted.
void KeyboardAsked();

}  // namespace ormidon
