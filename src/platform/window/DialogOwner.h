#pragma once
// The owner that a top-level dialog of this program names to the window manager
// (WM_TRANSIENT_FOR): a shown window of the program, or none. Qt names the program's hidden
// group leader for a dialog without a shown parent; a window manager then takes the dialog
// as transient for every window of the program, kept above all of them, and some call the
// name invalid.
class QWidget;

namespace ormidon {

// Before the top-level `dialog` shows: makes it a window of the shown top-level window that
// holds `opener`, kept above that window; without one (no `opener`, or its window hidden), a
// window of its own that names no owner.
void SetDialogOwner(QWidget* dialog, QWidget* opener);

}  // namespace ormidon
