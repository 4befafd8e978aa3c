// Message boxes: OK button only, no icon, modal.
#pragma once

#include "common/text.h"

class QWidget;

namespace quelvo::widgets {

// Title of a message box when the caller names none.
inline constexpr const char* kMessageTitle = "信息：";

// Shows `message` with the OK button and no icon, application-modal, above `parent`'s window
// (boxOwner), and returns once it is closed. The title is "信息：".
void messageBox(const Text& message, QWidget* parent = nullptr);
void messageBox(const Text& message, const Text& title, QWidget* parent = nullptr);

// Where a new box asked for by `asking` goes: over the box already open (a page's alert while a
// make's wait box is up), else over `asking`, whose window is brought to the front first, so that
// no other window of the program (the gallery) covers the box.
QWidget* boxOwner(QWidget* asking);
// After a box closed: the box still open, else `asking`'s window, is activated again, so that the
// keyboard reaches it and not whatever window the window manager picks (it may pick one the boxes
// block, which takes no keys).
void reactivateAfterBox(QWidget* asking);

}  // namespace quelvo::widgets
