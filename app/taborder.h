// Keeps a widget and everything inside it, now and later, out of the Tab key's way.
#pragma once

class QWidget;

namespace quelvo::app {

// The hidden browser of the making window: its view makes its own focusable children when a page
// first shows, so they are taken out as they come.
void keepOutOfTabOrder(QWidget* widget);

}  // namespace quelvo::app
