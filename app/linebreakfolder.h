// Keeps a single-line edit box to one line: line breaks that arrive in it (a paste, a drop)
// become spaces, so what the box sends is what it shows.
#pragma once

#include <QValidator>

namespace quelvo::app {

class LineBreakFolder : public QValidator {
    Q_OBJECT
public:
    explicit LineBreakFolder(QObject* parent = nullptr);

    // "\r\n", "\r" and "\n" each become one space; every text is acceptable.
    State validate(QString& input, int& position) const override;
};

}  // namespace quelvo::app
