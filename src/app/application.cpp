#include "app/application.h"

#include "db/db.h"
#include "common/japanese_qt_texts.h"
#include "common/prompter.h"

#include <QFont>
#include <QLocale>
#include <exception>

SitelogApplication::SitelogApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(Prompter::applicationTitle());
    setQuitOnLastWindowClosed(true);
}

bool SitelogApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        showUnexpected(e.text());
    } catch (const std::exception &e) {
        showUnexpected(QString::fromUtf8(e.what()));
    } catch (...) {
        showUnexpected(QStringLiteral("予期しないエラーが発生しました。"));
    }
    return false;
}

void SitelogApplication::showUnexpected(const QString &text)
{
    if (prompter_)
        prompter_->error(text);
    else
        qWarning("%s", qPrintable(text));
}

void SitelogApplication::useJapaneseInterface()
{
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    useJapaneseQtTexts();
    QApplication::setFont(QFont(QStringLiteral("IPAexGothic"), 10));
}
