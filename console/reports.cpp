/*
 * Builds one report line for standard error from a page's dialog or log text. The text is first
 * cut to the cap in UTF-16 units, then escaped byte by byte in its UTF-8 form.
 */
#include "console/reports.h"

namespace quelvo::console {

QByteArray reportLine(const char* kind, const QString& text) {
    QString kept = text;
    if (kept.size() > kReportMaxLength) {
        kept.truncate(kReportMaxLength);
        // A cut between the two halves of a surrogate pair would leave a lone high surrogate.
        // Dropping it means the kept text may be one unit shorter than the cap.
        if (kept.back().isHighSurrogate())
            kept.chop(1);
        kept += QChar(0x2026);  // …
    }
    const QByteArray utf8 = kept.toUtf8();
    QByteArray line = QByteArray("page ") + kind + ": ";
    // The escaped text is at least as long as the UTF-8, and escapes only add to that.
    line.reserve(line.size() + utf8.size() + 1);
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case '\\':
                line += "\\\\";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            case '\t':
                line += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    static const char digits[] = "0123456789abcdef";
                    line += "\\u00";
                    line += digits[byte >> 4];
                    line += digits[byte & 0xf];
                } else {
                    line += c;
                }
        }
    }
    line += '\n';
    return line;
}

}  // namespace quelvo::console
