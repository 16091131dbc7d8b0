#include "common/japanese_qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <cstring>

QString MissingQtTexts::translate(const char *context, const char *sourceText, const char *, int) const
{
    if (!context || !sourceText || std::strcmp(context, "QAbstractFileIconProvider") != 0)
        return QString();
    static const struct {
        const char *source;
        const char *japanese;
    } texts[] = {{"Folder", "フォルダー"},
                 {"File", "ファイル"},
                 {"Drive", "ドライブ"},
                 {"Shortcut", "ショートカット"},
                 {"Unknown", "不明"}};
    for (const auto &t : texts)
        if (std::strcmp(sourceText, t.source) == 0)
            return QString::fromUtf8(t.japanese);
    return QString();
}

bool useJapaneseQtTexts()
{
    static bool done = false;
    static bool found = false;
    if (done || !QCoreApplication::instance())
        return found;
    done = true;
    auto *qt = new QTranslator(QCoreApplication::instance());
    found = qt->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (found)
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    // Installed last, so it is asked first; it answers only for the texts Qt's file lacks.
    QCoreApplication::installTranslator(new MissingQtTexts(QCoreApplication::instance()));
    return found;
}
