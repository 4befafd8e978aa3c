// The console's reports on standard error: page dialogs and page log messages, one line each.
#pragma once

#include <QByteArray>
#include <QString>

namespace quelvo::console {

// A page's text longer than this (UTF-16 units) is cut and ends in "…": a page that logs
// megabytes at a time must not flood whoever reads the reports.
inline constexpr qsizetype kReportMaxLength = 65536;

// "page KIND: TEXT\n" with the text escaped so that it stays on its one line: a page's text
// cannot end the line and forge a report of its own. Backslash, line breaks, tabs and the other
// control characters are written as \\, \n, \r, \t and \u00XX; the rest is UTF-8 as it is.
QByteArray reportLine(const char* kind, const QString& text);

}  // namespace quelvo::console
