#include "app/demo_command.h"

#include "common/clock.h"
#include "db/data_module.h"
#include "db/db.h"
#include "db/demo_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

namespace {
// Reads the number after `option`; false with a message when it is missing or out of range.
bool readCount(const QStringList &args, const QString &option, int low, int high, int *value)
{
    const int i = int(args.indexOf(option));
    if (i < 0)
        return true;
    bool ok = false;
    const int n = i + 1 < args.size() ? args[i + 1].toInt(&ok) : 0;
    if (!ok || n < low || n > high) {
        std::fprintf(stderr, "%s には %d から %d までの数を指定してください。\n", qPrintable(option), low, high);
        return false;
    }
    *value = n;
    return true;
}
}  // namespace

int runDemoDbCommand(int argc, char **argv)
{
    bool wanted = false;
    for (int i = 1; i < argc; ++i)
        wanted = wanted || qstrcmp(argv[i], "--demo-db") == 0;
    if (!wanted)
        return -1;

    QCoreApplication core(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    DemoOptions options;
    if (!readCount(args, QStringLiteral("--years"), 1, 30, &options.years)
        || !readCount(args, QStringLiteral("--sites"), 1, 200, &options.sites))
        return 2;
    options.lastDay = Clock::today();

    try {
        const DbSettings settings = DbSettings::fromEnvironment(QCoreApplication::applicationDirPath());
        const QString shown = settings.engine == DbEngine::SqlCipher ? QDir::toNativeSeparators(settings.path)
                                                                     : settings.displayName();
        std::fprintf(stderr, "サンプルデータを作成しています（%d 年分、%d 現場）: %s\n", options.years, options.sites,
                     qPrintable(shown));
        int shownPercent = -10;
        const DemoSummary s = createDemoDatabase(settings, options, [&](int percent) {
            if (percent >= shownPercent + 10) {
                shownPercent = percent - percent % 10;
                std::fprintf(stderr, "  %d%%\n", shownPercent);
            }
        });
        std::printf("サンプルデータのデータベースを作成しました: %s\n"
                    "  工事 %d 件、日報 %d 件、自社労務 %d 行、外注労務 %d 行、資格者 %d 行、重機 %d 行\n",
                    qPrintable(shown), s.projects, s.reports, s.ownLabour, s.subcontracted, s.qualified, s.machinery);
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
