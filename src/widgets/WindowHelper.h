#pragma once

class QWidget;

// Behaviour the editing windows share.
namespace WindowHelper {

// Esc closes the window, whichever of its controls has the focus (the window sees the key first).
void CloseOnEscape(QWidget *window);

// Puts the window in the middle of its owner's window; nothing when it has no owner.
void CentreOnOwner(QWidget *window);

}  // namespace WindowHelper
