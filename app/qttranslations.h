// Qt's own texts (the message boxes' buttons, the edit boxes' menu) in the user's language.
#pragma once

#include <QLocale>

#include <memory>
#include <vector>

class QTranslator;

namespace quelvo::app {

// Installs Qt's translations for `locale` from the system's Qt translations folder (Debian's
// qt6-translations-l10n) for as long as it lives. A locale without translations, or a system
// without the package, keeps Qt's English texts.
class QtTranslations {
public:
    explicit QtTranslations(const QLocale& locale);
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // Whether any catalogue was found and installed.
    bool installed() const { return !m_translators.empty(); }

private:
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};

}  // namespace quelvo::app
