// A database of an earlier version (indexes of this version missing) brought up to date: at the
// windowed start behind a progress window, by `sitelog --upgrade-db` with a line per step.

#include "app/startup.h"
#include "db/data_module.h"
#include "db/db.h"
#include "db/schema.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The test database with two of this version's indexes removed, as an earlier version left it.
// The settings open it as the tables' owner (on the server only the owner may add indexes).
DbSettings olderDatabase(TempDatabase &temp)
{
    temp.exec(QStringLiteral("DROP INDEX IX_Mrk_Date_Laborer"));
    temp.exec(QStringLiteral("DROP INDEX IX_Outsourcing_Vendor"));
    DbSettings settings = temp.settings();
    if (testsOnServer())
        settings.user = ownerConnection(temp.db()).userName();
    EXPECT_TRUE(schemaUpgradeNeeded(temp.db()));
    return settings;
}

QStringList visibleUpgradeWindows()
{
    QStringList labels;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<QProgressDialog *>(w);
            p && p->isVisible() && p->objectName() == QLatin1String("UpgradeWindow"))
            labels << p->labelText();
    return labels;
}

}  // namespace

TEST(SchemaUpgrade, TheWindowedStartShowsItsProgressAndEndsUpgraded)
{
    TempDatabase temp;
    DbSettings settings = olderDatabase(temp);
    // Another connection holds the tables, so that the upgrade waits at its first index (the
    // server) or at its commit (the file: a reader that stays keeps a writer from committing, while
    // every write transaction takes its writer's lock when it begins); it lets go when the window
    // names an index step. The order is decided by that event alone: the upgrade under
    // test waits for the file as long as it takes (a server waits for a lock without a limit), so
    // however slowly the window is painted on a busy machine the upgrade cannot give up first. Only
    // a window that never names the step lets go after minutes, to fail the test instead of hanging.
    settings.busyTimeoutMs = 24 * 60 * 60 * 1000;
    QSqlDatabase holder = ownerConnection(temp.db());
    if (testsOnServer()) {
        runQuery(holder, QStringLiteral("BEGIN"));
        runQuery(holder, QStringLiteral("LOCK TABLE T_MrkLaborer IN EXCLUSIVE MODE"));
    } else {
        runQuery(holder, QStringLiteral("BEGIN"));
        QSqlQuery read = runQuery(holder, QStringLiteral("SELECT count(*) FROM T_MrkLaborer"));
        read.next();
    }
    bool held = true;
    const auto release = [&] {
        if (held)
            runQuery(holder, QStringLiteral("ROLLBACK"));
        held = false;
    };
    QStringList seen;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        seen << visibleUpgradeWindows();
        if (seen.join(QLatin1Char('\n')).contains(QStringLiteral("索引")))
            release();
    });
    QTimer neverNamed;
    neverNamed.setSingleShot(true);
    QObject::connect(&neverNamed, &QTimer::timeout, release);
    neverNamed.start(5 * 60 * 1000);
    watch.start();

    ScriptedPrompter prompter;
    DataModule module(settings, QStringLiteral("upgrade_under_test"));
    const bool open = openDatabaseAtStartup(module, prompter);
    watch.stop();
    neverNamed.stop();
    release();

    EXPECT_TRUE(open);
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(seen.first().startsWith(QStringLiteral("データベースを更新しています…\n")))
        << seen.first().toStdString();
    // An index step: on the server the first index it waits at, on the file the last step, whose
    // commit waits for the reader.
    EXPECT_TRUE(seen.join(QLatin1Char('\n')).contains(QStringLiteral("索引")))
        << seen.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(visibleUpgradeWindows().isEmpty());
    EXPECT_FALSE(schemaUpgradeNeeded(module.db()));
    // Opened again: nothing left to do, no window.
    DataModule again(settings, QStringLiteral("upgrade_again"));
    watch.start();
    seen.clear();
    EXPECT_TRUE(openDatabaseAtStartup(again, prompter));
    watch.stop();
    EXPECT_TRUE(seen.isEmpty());
}

TEST(SchemaUpgrade, TheCommandPrintsEachStep)
{
    TempDatabase temp;
    const DbSettings settings = olderDatabase(temp);
    const QProcessEnvironment env = programEnvironment(settings);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SITELOG_EXECUTABLE), {QStringLiteral("--upgrade-db")});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
    // Two indexes, then the statistics.
    EXPECT_TRUE(
        out.contains(QStringLiteral("[1/3] 索引 IX_Mrk_Date_Laborer を作成しています（表 T_MrkLaborer）\n")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[3/3] 索引の統計情報を集計しています\n"))) << out.toStdString();
    EXPECT_FALSE(schemaUpgradeNeeded(temp.db()));
}
