// Keeps a single-line edit box to one line: line breaks that arrive in it (a paste, a drop)
// become spaces, so what the box sends is what it shows.
#include "app/linebreakfolder.h"

namespace quelvo::app {

LineBreakFolder::LineBreakFolder(QObject* parent) : QValidator(parent) {}

QValidator::State LineBreakFolder::validate(QString& input, int& position) const {
    if (!input.contains(QLatin1Char('\n')) && !input.contains(QLatin1Char('\r')))
        return Acceptable;
    QString folded;
    folded.reserve(input.size());
    int newPosition = position;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        if (c == QLatin1Char('\r') && i + 1 < input.size() && input[i + 1] == QLatin1Char('\n')) {
            // The pair becomes one space: the caret behind it moves one back.
            if (i < position)
                --newPosition;
            continue;
        }
        folded += (c == QLatin1Char('\r') || c == QLatin1Char('\n')) ? QLatin1Char(' ') : c;
    }
    input = folded;
    position = newPosition;
    return Acceptable;
}

}  // namespace quelvo::app
