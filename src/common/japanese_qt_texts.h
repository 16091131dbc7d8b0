#pragma once
// Qt's own dialogs (file, print, preview, message boxes) in Japanese whatever the machine's
// language: Qt's Japanese translations, and the few texts of the file dialog they lack (the type
// column's "Folder", "File", "Drive" moved to a context of Qt 6 that the translation file does
// not have yet).
#include <QTranslator>

class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

// Loads Qt's Japanese translations (qtbase_ja.qm of qt6-translations-l10n) and the missing texts
// into the application; false when Qt's file could not be found (the missing texts are installed
// either way). Calling it again does nothing.
bool useJapaneseQtTexts();
