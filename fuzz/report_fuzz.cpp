// The console's report lines of page texts: whatever a page writes, the line is one line whose
// escapes give back the text as kept.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/reports.h"

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

// Undoes the escapes the console writes, or stops the run on one it never writes.
QByteArray unescaped(const QByteArray& text) {
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        check(i + 1 < text.size());
        const char kind = text[++i];
        if (kind == '\\' || kind == 'n' || kind == 'r' || kind == 't') {
            out += kind == 'n' ? '\n' : kind == 'r' ? '\r' : kind == 't' ? '\t' : '\\';
        } else {
            check(kind == 'u' && i + 4 < text.size() && text.mid(i + 1, 2) == "00");
            bool ok = false;
            out += static_cast<char>(text.mid(i + 3, 2).toInt(&ok, 16));
            check(ok);
            i += 4;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray line = quelvo::console::reportLine("alert", text);

    check(line.startsWith("page alert: ") && line.endsWith('\n'));
    const QByteArray body = line.mid(12, line.size() - 13);
    for (const char c : body)
        check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    if (text.size() <= quelvo::console::kReportMaxLength)
        check(unescaped(body) == text.toUtf8());
    else
        check(unescaped(body).endsWith("\u2026"));
    return 0;
}
