// The phone page's server on a database of an earlier version, made before the report search's
// tables existed: it brings the database up to date before it starts, with the progress lines of
// --upgrade-db, or refuses to start when it cannot (a read-only file, an office role on a server).

#include "app/database_upgrade.h"
#include "db/data_module.h"
#include "db/db.h"
#include "db/dialect.h"
#include "search/search_index_store.h"
#include "web/phone_report_store.h"
#include "support/file_checks.h"
#include "support/fixtures.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

void dropSearchTables(TempDatabase &t)
{
    for (const QString &table : searchIndexTables())
        t.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
}

PhoneSaveResult saveFromPhone(const QSqlDatabase &db, const QString &project, const QDate &day)
{
    PhoneReport report = loadPhoneReport(db, project, day, QStringLiteral("現場太郎"));
    report.header.Weather = QStringLiteral("晴");
    report.header.Kousyu = QStringLiteral("土工");
    report.header.WorkDetail = QStringLiteral("基礎配筋");
    return savePhoneReport(db, report,
                           SaveRecord{QStringLiteral("現場太郎"), QDateTime(day, QTime(17, 0)), SaveVia::Phone});
}

// `sitelog --serve` on `settings` (as far as it gets: a refusal ends it before it serves).
// A file is run as an ordinary user (root writes any file).
QProcess *startServe(const DbSettings &settings, const QString &port)
{
    const QProcessEnvironment env = programEnvironment(settings);
    auto *p = new QProcess;
    p->setProcessEnvironment(env);
    if (settings.engine == DbEngine::SqlCipher)
        p->setChildProcessModifier([] {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(99);
        });
    p->start(QStringLiteral(SITELOG_EXECUTABLE), {QStringLiteral("--serve"), QStringLiteral("--port"), port,
                                                  QStringLiteral("--host"), QStringLiteral("127.0.0.1")});
    return p;
}

}  // namespace

TEST(ServeUpgrade, AnOlderDatabaseIsBroughtUpToDateAndThenTakesPhoneSaves)
{
    TempDatabase t;
    addProject(t, QStringLiteral("K1"));
    const int older = addReport(t, QStringLiteral("K1"), QDate(2024, 5, 1));
    dropSearchTables(t);
    // Without the tables every save from the phone fails, with nothing written.
    EXPECT_THROW(saveFromPhone(t.db(), QStringLiteral("K1"), QDate(2024, 5, 2)), DbError);

    // On a server it is run by the tables' owner, as --upgrade-db is.
    DbSettings settings = t.settings();
    if (testsOnServer())
        settings.user = ownerConnection(t.db()).userName();
    QStringList lines;
    QString refusal;
    ASSERT_TRUE(prepareDatabaseForServing(
        settings, [&lines](const QString &l) { lines << l; }, &refusal))
        << refusal.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("日報検索の索引を作成しています… 100%")))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.last().contains(QStringLiteral("日報検索の索引に 1 件を追加")))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(searchIndexComplete(t.db()));

    const PhoneSaveResult saved = saveFromPhone(t.db(), QStringLiteral("K1"), QDate(2024, 5, 2));
    EXPECT_EQ(saved.outcome.kind, SaveServiceOutcome::Kind::Saved) << saved.outcome.reason.toStdString();
    EXPECT_NE(saved.nikkeiId, older);
    EXPECT_TRUE(searchIndexComplete(t.db()));

    // Up to date now: the next start says nothing.
    lines.clear();
    EXPECT_TRUE(prepareDatabaseForServing(
        settings, [&lines](const QString &l) { lines << l; }, &refusal));
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

TEST(ServeUpgrade, TheServerDoesNotStartWhenTheDatabaseCannotBeBroughtUpToDate)
{
    TempDatabase t;
    addProject(t, QStringLiteral("K1"));
    addReport(t, QStringLiteral("K1"), QDate(2024, 5, 1));
    dropSearchTables(t);
    DbSettings settings = t.settings();
    std::unique_ptr<ActAsOrdinaryUser> ordinary;
    QTemporaryDir readOnly;
    if (!testsOnServer()) {
        // A copy of the file in a folder the ordinary user may read only.
        const QString folder = readOnly.filePath(QStringLiteral("DB"));
        ASSERT_TRUE(QDir().mkpath(folder));
        settings.path = folder + QStringLiteral("/Sitelog_DB.db");
        ASSERT_TRUE(QFile::copy(t.path(), settings.path));
        QFile::setPermissions(readOnly.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::ReadOther | QFile::ExeOther);
        QFile::setPermissions(settings.path, QFile::ReadOwner | QFile::ReadOther);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        ordinary = std::make_unique<ActAsOrdinaryUser>();
    }
    // (On the server the settings are the office role's, which may not create tables.)
    QStringList lines;
    QString refusal;
    EXPECT_FALSE(prepareDatabaseForServing(
        settings, [&lines](const QString &l) { lines << l; }, &refusal));
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("データベースがこのバージョンの形になっていないため、"
                                                  "現場用ページを開始できません。")))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("sitelog --upgrade-db"))) << refusal.toStdString();

    // The program itself: the message on standard error, and it ends without serving.
    std::unique_ptr<QProcess> serve(startServe(settings, QStringLiteral("18443")));
    ASSERT_TRUE(serve->waitForFinished(60000));
    EXPECT_EQ(serve->exitCode(), 1);
    const QString error = QString::fromUtf8(serve->readAllStandardError());
    EXPECT_TRUE(error.contains(QStringLiteral("sitelog --upgrade-db"))) << error.toStdString();
    EXPECT_FALSE(QString::fromUtf8(serve->readAllStandardOutput()).contains(QStringLiteral("開始しました")));
    ordinary.reset();
    DataModule check(settings, QStringLiteral("refusal_check"));
    check.setSchemaUpgrade([](const QSqlDatabase &) {});
    check.open();
    EXPECT_FALSE(searchIndexComplete(check.db()));  // nothing changed
}

TEST(ServeUpgrade, ACopyOfAnOlderDatabaseTakesPhoneSavesAndFindsItsReports)
{
    TempDatabase t;
    addProject(t, QStringLiteral("K1"));
    addReport(t, QStringLiteral("K1"), QDate(2024, 5, 1));
    dropSearchTables(t);
    // On a server the copy is made by the tables' owner (the office role may not read the sequences).
    DbSettings s = t.settings();
    if (testsOnServer())
        s.user = ownerConnection(t.db()).userName();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("copy.db"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SITELOG_DB_PASSWORD"), testsOnServer() ? QStringLiteral("KTB7390") : s.password);
    env.insert(QStringLiteral("PGPASSWORD"), s.password);
    const QString source = testsOnServer()
                               ? QStringLiteral("postgresql://%1@/%2?host=%3").arg(s.user, s.databaseName, s.host)
                               : s.path;
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SITELOG_EXECUTABLE), {QStringLiteral("--copy-db"), source, target});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    DataModule copy(DbSettings{target, env.value(QStringLiteral("SITELOG_DB_PASSWORD"))},
                    QStringLiteral("copy_check"));
    copy.open();
    EXPECT_TRUE(searchIndexComplete(copy.db()));
    const PhoneSaveResult saved = saveFromPhone(copy.db(), QStringLiteral("K1"), QDate(2024, 5, 2));
    EXPECT_EQ(saved.outcome.kind, SaveServiceOutcome::Kind::Saved) << saved.outcome.reason.toStdString();
}
