#include "app/backup_command.h"

#include "common/clock.h"
#include "db/backup.h"
#include "db/data_module.h"
#include "db/db.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

DbSettings fileSettings(const QString &exeDir)
{
    DbSettings settings = DbSettings::fromEnvironment(exeDir);
    if (settings.engine != DbEngine::SqlCipher)
        throw DbError(QStringLiteral("データベースサーバーのデータはサーバーの仕組み（pg_dump など）でバックアップしてください。"
                                     "このコマンドはデータベースファイルのためのものです。"));
    return settings;
}

int backupOption(const QStringList &arguments)
{
    if (arguments.size() > 1) {
        std::fprintf(stderr, "使い方: sitelog --backup [ファイル]\n");
        return 2;
    }
    return runBackupCommand(QCoreApplication::applicationDirPath(), arguments.value(0));
}

int runBackupCommand(const QString &exeDir, const QString &target)
{
    QString path;
    try {
        const DbSettings settings = fileSettings(exeDir);
        path = target.isEmpty() ? defaultBackupPath(settings.path, Clock::now())
                                : QDir::current().absoluteFilePath(target);
        removeStaleBackupCopies(settings.path);
        DataModule dataModule(settings, QStringLiteral("backup_source"));
        dataModule.open();
        backupDatabase(dataModule.db(), settings.password, path);
    } catch (const DbError &e) {
        std::fprintf(stderr, "バックアップを作成できませんでした。\n%s\n", qPrintable(e.text()));
        return 1;
    }
    std::printf("バックアップを作成しました（整合性の確認済み）: %s\n", qPrintable(QDir::toNativeSeparators(path)));
    return 0;
}
