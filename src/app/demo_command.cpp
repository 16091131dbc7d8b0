#include "app/demo_command.h"

#include "app/command_line.h"
#include "common/clock.h"
#include "db/data_module.h"
#include "db/db.h"
#include "app/demo_data.h"
#include "search/search_index_store.h"
#include "spreadsheet/attendance_template.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {
void err(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// Reads the number after `option`; false with a message when it is missing or out of range.
bool readCount(const QStringList &args, const QString &option, int low, int high, int *value)
{
    const int i = int(args.indexOf(option));
    if (i < 0)
        return true;
    bool ok = false;
    const int n = i + 1 < args.size() ? args[i + 1].toInt(&ok) : 0;
    if (!ok || n < low || n > high) {
        err(QStringLiteral("%1 には %2 から %3 までの数を指定してください。\n").arg(option).arg(low).arg(high));
        return false;
    }
    *value = n;
    return true;
}
}  // namespace

int demoDbOption(const QStringList &arguments)
{
    for (int i = 0; i < arguments.size(); i += 2) {
        if (arguments[i] != QLatin1String("--years") && arguments[i] != QLatin1String("--sites")) {
            err(QStringLiteral("使い方: sitelog --demo-db [--years 年数] [--sites 現場数]\n"));
            return 2;
        }
    }
    DemoOptions options;
    if (!readCount(arguments, QStringLiteral("--years"), 1, 30, &options.years)
        || !readCount(arguments, QStringLiteral("--sites"), 1, 200, &options.sites))
        return 2;
    options.lastDay = Clock::today();

    try {
        const DbSettings settings = settingsInUse();
        const QString shown = settings.engine == DbEngine::SqlCipher ? QDir::toNativeSeparators(settings.path)
                                                                     : settings.displayName();
        err(QStringLiteral("サンプルデータを作成しています（%1 年分、%2 現場）: %3\n").arg(options.years).arg(options.sites).arg(shown));
        int shownPercent = -10;
        const DemoSummary s = createDemoDatabase(settings, options, [&](int percent) {
            if (percent >= shownPercent + 10) {
                shownPercent = percent - percent % 10;
                err(QStringLiteral("  %1%\n").arg(shownPercent));
            }
        });
        {
            // The report search's index, so the first start needs not build it.
            err(QStringLiteral("日報検索の索引を作成しています\n"));
            DataModule module(settings, QStringLiteral("demo_search_index"));
            module.open();
            buildSearchIndex(module.db());
        }
        std::printf("%s", qPrintable(QStringLiteral("サンプルデータのデータベースを作成しました: %1\n"
                                                    "  工事 %2 件、日報 %3 件、自社労務 %4 行、外注労務 %5 行\n")
                                         .arg(shown)
                                         .arg(s.projects)
                                         .arg(s.reports)
                                         .arg(s.ownLabour)
                                         .arg(s.subcontracted)));
        if (settings.engine == DbEngine::SqlCipher) {
            // A template beside the database, so 出面出力 can be tried on the sample data at once.
            const QString templatePath =
                QFileInfo(settings.path).absoluteDir().filePath(attendanceTemplateFileName());
            QString error;
            if (QFileInfo::exists(templatePath))
                std::printf("%s", qPrintable(QStringLiteral("出面表のひな形はそのまま使います: %1\n")
                                                 .arg(QDir::toNativeSeparators(templatePath))));
            else if (writeSampleAttendanceTemplate(templatePath, &error))
                std::printf("%s", qPrintable(QStringLiteral("出面表のひな形（出面出力で選ぶファイル）: %1\n")
                                                 .arg(QDir::toNativeSeparators(templatePath))));
            else
                err(error + QLatin1Char('\n'));
        }
    } catch (const DbError &e) {
        err(e.text() + QLatin1Char('\n'));
        return 1;
    }
    return 0;
}
