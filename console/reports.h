// The console's reports on standard error: page dialogs and page log messages, one line each.
#pragma once

#include <QByteArray>
#include <QString>

namespace quelvo::console {

// "page KIND: TEXT\n" with the text escaped so that it stays on its one line: a page's text
// cannot end the line and forge a report of its own. Backslash, line breaks, tabs and the other
// control characters are written as \\, \n, \r, \t and \u00XX; the rest is UTF-8 as it is.
QByteArray reportLine(const char* kind, const QString& text);

}  // namespace quelvo::console
