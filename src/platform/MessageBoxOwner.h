#pragma once
// The window that message boxes belong to. A box is shown over its owner, and the keyboard
// goes back to the owner when the box closes. Code that raises boxes for a window (a page of
// the settings sheet, a worker of a window) names that window for its thread while a scope
// lives; the box sink reads the name on the thread that raises the box, so a box a worker
// raises keeps the worker's owner on its way to the UI thread.
#include "platform/WindowMessage.h"

namespace ormidon {

class MessageBoxOwnerScope {
  public:
    // Boxes raised on this thread belong to `owner` until the scope ends; scopes nest, the
    // innermost one counts. 0 names no window.
    explicit MessageBoxOwnerScope(WindowHandle owner);
    ~MessageBoxOwnerScope();

    MessageBoxOwnerScope(const MessageBoxOwnerScope&) = delete;
    MessageBoxOwnerScope& operator=(const MessageBoxOwnerScope&) = delete;

  private:
    WindowHandle previous_;
};

// The window that the calling thread's boxes belong to; 0 when no scope names one.
WindowHandle CurrentMessageBoxOwner();

}  // namespace ormidon
