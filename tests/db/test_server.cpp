// The shared server: where the settings point, creating the tables there, clear messages when the
// server cannot be used, and moving an office's data between the file and the server.

#include "db/data_module.h"
#include "db/database_copy.h"
#include "db/db.h"
#include "db/dialect.h"
#include "support/temp_database.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTime>
#include <gtest/gtest.h>

namespace {
#define NEEDS_SERVER() \
    do { if (!testsOnServer()) GTEST_SKIP() << "runs on the PostgreSQL test server"; } while (0)

QString openError(const DbSettings &settings)
{
    try {
        DataModule m(settings, QStringLiteral("probe"));
        m.open();
    } catch (const DbError &e) {
        return e.text();
    }
    return QString();
}

// Every row of every table as text, in a fixed order, for comparing two databases.
// Every byte value, the zero byte among them.
QByteArray photoBytes()
{
    QByteArray b;
    for (int i = 0; i < 512; ++i)
        b += char(i % 256);
    return b;
}

QByteArray storedPhoto(const QSqlDatabase &db)
{
    QSqlQuery q = runQuery(db, QStringLiteral("SELECT ImageData, Caption FROM T_ReportPhoto"));
    if (!q.next() || q.value(1).toString() != QStringLiteral("掘削前"))
        return "no such photo";
    const QByteArray bytes = q.value(0).toByteArray();
    return q.next() ? QByteArray("more than one photo") : bytes;
}

QStringList dump(const QSqlDatabase &db)
{
    QStringList out;
    for (const QString &table : programTables()) {
        QSqlQuery q = runQuery(db, QStringLiteral("SELECT * FROM ") + table);
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                if (v.isNull())
                    cells << QStringLiteral("<null>");
                else if (v.metaType().id() == QMetaType::QDate)
                    cells << v.toDate().toString(Qt::ISODate);
                else if (v.metaType().id() == QMetaType::QTime)
                    cells << v.toTime().toString(QStringLiteral("HH:mm"));
                else if (v.metaType().id() == QMetaType::Double)
                    cells << QString::number(v.toDouble());
                else
                    cells << v.toString();
            }
            rows << cells.join(QLatin1Char('|'));
        }
        rows.sort();
        out << table + QLatin1Char(':') << rows;
    }
    return out;
}

}  // namespace

TEST(ServerSettings, AddressesAreReadWithoutEverShowingAPassword)
{
    const DbSettings s = DbSettings::fromLocation(
        QStringLiteral("postgresql://office@db.example:5433/sitelog?sslmode=require"), QStringLiteral("pw"));
    EXPECT_EQ(s.engine, DbEngine::Postgres);
    EXPECT_EQ(s.user, QStringLiteral("office"));
    EXPECT_EQ(s.host, QStringLiteral("db.example"));
    EXPECT_EQ(s.port, 5433);
    EXPECT_EQ(s.databaseName, QStringLiteral("sitelog"));
    EXPECT_TRUE(s.connectOptions.contains(QStringLiteral("sslmode=require")));
    EXPECT_FALSE(s.displayName().contains(QStringLiteral("pw")));

    const DbSettings socket = DbSettings::fromLocation(QStringLiteral("postgresql://office@/sitelog?host=/run/pg"), QString());
    EXPECT_EQ(socket.host, QStringLiteral("/run/pg"));

    const DbSettings file = DbSettings::fromLocation(QStringLiteral("/data/Sitelog_DB.db"), QStringLiteral("KTB7390"));
    EXPECT_EQ(file.engine, DbEngine::SqlCipher);
    EXPECT_EQ(file.path, QStringLiteral("/data/Sitelog_DB.db"));

    for (const char *bad : {"postgresql://office:secret@db.example/sitelog", "postgresql://office@db.example/sitelog?password=secret",
                            "postgresql://office@db.example/"}) {
        try {
            DbSettings::fromLocation(QString::fromLatin1(bad), QString());
            ADD_FAILURE() << bad << " was accepted";
        } catch (const DbError &e) {
            EXPECT_FALSE(e.text().contains(QStringLiteral("secret"))) << e.text().toStdString();
        }
    }
}

TEST(Server, InitCreatesTheTablesOnceWithCaseInsensitiveTextAndIdsNeverReused)
{
    NEEDS_SERVER();
    TempServerDatabase server;
    DataModule::createDatabase(server.settings());
    EXPECT_THROW(DataModule::createDatabase(server.settings()), DbError) << "the tables exist already";

    DataModule m(server.settings(), QStringLiteral("init_check"));
    m.open();
    const QSqlDatabase db = m.db();
    runQuery(db, QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber) VALUES ('qa-1')"));
    EXPECT_THROW(runQuery(db, QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber) VALUES ('QA-1')")),
                 DbError) << "numbers differing in ASCII letter case are one key";
    QSqlQuery q = runQuery(db, QStringLiteral("SELECT count(*) FROM T_ConstructionInformation WHERE ExecutionManagementNumber = ?"),
                           {QStringLiteral("Qa-1")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);

    const QString insert = QStringLiteral("INSERT INTO T_ConstructionSitelog (ExecutionManagementNumber) VALUES ('qa-1')");
    const qint64 first = insertReturningId(db, insert, {}, QStringLiteral("NikkeiID"));
    const qint64 second = insertReturningId(db, insert, {}, QStringLiteral("NikkeiID"));
    runQuery(db, QStringLiteral("DELETE FROM T_ConstructionSitelog WHERE NikkeiID = ?"), {second});
    const qint64 third = insertReturningId(db, insert, {}, QStringLiteral("NikkeiID"));
    EXPECT_LT(first, second);
    EXPECT_GT(third, second);
}

TEST(Server, UnusableServersAreToldClearlyAndNothingIsCreated)
{
    NEEDS_SERVER();
    TempServerDatabase server;
    DbSettings wrong = server.settings();
    wrong.password = QStringLiteral("not-the-password");
    const QString text = openError(wrong);
    EXPECT_TRUE(text.contains(QStringLiteral("パスワードが違います"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("not-the-password")));
    EXPECT_THROW(DataModule::createDatabase(wrong), DbError);

    DbSettings unreachable = server.settings();
    unreachable.host = QStringLiteral("/nonexistent-socket-folder");
    EXPECT_TRUE(openError(unreachable).contains(QStringLiteral("接続できません"))) << openError(unreachable).toStdString();

    // The server database was left without tables: opening it says so.
    const QString empty = openError(server.settings());
    EXPECT_TRUE(empty.contains(QStringLiteral("--init-db"))) << empty.toStdString();
}

TEST(Server, CopyFileToServerAndBackKeepsEveryRowAndId)
{
    NEEDS_SERVER();
    QTemporaryDir dir;
    DbSettings file;
    file.path = dir.filePath(QStringLiteral("source.db"));
    file.password = QStringLiteral("KTB7390");
    DataModule::createDatabase(file);
    QStringList original;
    qint64 issued = 0;
    {
        // Fill the file through a module of its own, on the file engine whatever the run's engine.
        DataModule m(file, QStringLiteral("copy_source"));
        m.open();
        const QSqlDatabase db = m.db();
        runQuery(db, QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber, ConstructionSubject,"
                                    " Start, \"End\", KojiEnd) VALUES (?, ?, ?, ?, 0)"),
                 {QStringLiteral("K-001"), QStringLiteral("市道改良工事　日月木山田"), QDate(2024, 4, 1), QDate(2025, 3, 31)});
        for (int i = 0; i < 3; ++i)
            runQuery(db, QStringLiteral("INSERT INTO T_ConstructionSitelog (ExecutionManagementNumber, WorkingDate, Weather,"
                                        " WorkingStart, WorkingEnd, Suryou, WorkDetail) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {QStringLiteral("K-001"), QDate(2024, 9, 2 + i), QStringLiteral("晴のち曇"), QTime(8, 0), QTime(17, 0),
                      12.5 + i, QStringLiteral("\"掘削\",\"埋戻し\"")});
        runQuery(db, QStringLiteral("DELETE FROM T_ConstructionSitelog WHERE WorkingDate = ?"), {QDate(2024, 9, 4)});
        runQuery(db, QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, Laborer, RomuId,"
                                    " NormalTime, OverTime, StartTime, EndTime) VALUES (1, ?, ?, ?, 1, 7.5, 1.25, ?, ?)"),
                 {QStringLiteral("K-001"), QDate(2024, 9, 2), QStringLiteral("山田太郎"), QTime(8, 0), QTime(17, 30)});
        runQuery(db, QStringLiteral("INSERT INTO T_OutsourcingLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, VendorName,"
                                    " Laborer, RomuId, NormalTime) VALUES (2, ?, ?, ?, ?, 1, 8)"),
                 {QStringLiteral("K-001"), QDate(2024, 9, 3), QStringLiteral("（株）田中組"), QStringLiteral("佐藤")});
        runQuery(db,
                 QStringLiteral(
                     "INSERT INTO T_ReportPhoto (NikkeiID, ExecutionManagementNumber, WorkingDate, SortOrder,"
                     " Caption, FileSize, ContentHash, Thumbnail, ImageData) VALUES (1, ?, ?, 1, ?, ?, ?, ?, ?)"),
                 {QStringLiteral("K-001"), QDate(2024, 9, 2), QStringLiteral("掘削前"),
                  qint64(photoBytes().size()), QStringLiteral("h1"), QByteArray("\xFF\xD8thumb", 7),
                  photoBytes()});
        original = dump(db);
        issued = highestIssuedReportId(db);
    }
    EXPECT_EQ(issued, 3);

    TempServerDatabase server;
    copyDatabase(file, server.settings());
    {
        DataModule m(server.settings(), QStringLiteral("copy_server"));
        m.open();
        EXPECT_EQ(dump(m.db()), original);
        EXPECT_EQ(storedPhoto(m.db()), photoBytes()) << "the photo's bytes as they were";
        EXPECT_EQ(highestIssuedReportId(m.db()), 3) << "the deleted report's id stays used";
        // A second copy into the now filled server is refused and changes nothing.
        EXPECT_THROW(copyDatabase(file, server.settings()), DbError);
        EXPECT_EQ(dump(m.db()), original);
    }

    DbSettings back = file;
    back.path = dir.filePath(QStringLiteral("back.db"));
    copyDatabase(server.settings(), back);
    DataModule m(back, QStringLiteral("copy_back"));
    m.open();
    EXPECT_EQ(dump(m.db()), original);
    EXPECT_EQ(storedPhoto(m.db()), photoBytes());
    EXPECT_EQ(insertReturningId(m.db(), QStringLiteral("INSERT INTO T_ConstructionSitelog (ExecutionManagementNumber) VALUES ('K-001')"),
                                {}, QStringLiteral("NikkeiID")),
              4);
}

TEST(Server, AFailedCopyLeavesNoFileBehind)
{
    NEEDS_SERVER();
    TempServerDatabase server;  // no tables: nothing to copy from
    QTemporaryDir dir;
    DbSettings target;
    target.path = dir.filePath(QStringLiteral("target.db"));
    target.password = QStringLiteral("KTB7390");
    EXPECT_THROW(copyDatabase(server.settings(), target), DbError);
    EXPECT_FALSE(QFile::exists(target.path));
}

TEST(Server, ARoleThatMayNotAddCitextIsToldWhichPrivilegeItNeeds)
{
    NEEDS_SERVER();
    // As the server's administrator: a database without citext, and a role that may only connect.
    DbSettings admin = testServerSettings();
    admin.user = QStringLiteral("postgres");
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    const QString role = QStringLiteral("noext_") + suffix, database = QStringLiteral("noext_db_") + suffix;
    const auto asAdmin = [&](const QString &sql) {
        DataModule m(admin, QStringLiteral("admin_citext"));
        QSqlDatabase db = m.db();
        db.setPassword(admin.password);
        ASSERT_TRUE(db.open());
        runQuery(db, sql);
        db.close();
    };
    asAdmin(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'noext-pw'").arg(role));
    asAdmin(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(database));
    DbSettings limited = testServerSettings(database);
    limited.user = role;
    limited.password = QStringLiteral("noext-pw");
    try {
        DataModule::createDatabase(limited);
        ADD_FAILURE() << "created";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().startsWith(
            QStringLiteral("ユーザー「%1」には、データベース「%2」に citext 拡張機能").arg(role, database)))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("CREATE 権限"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("\n詳細: "))) << "the server's own text only as the detail";
    }
    asAdmin(QStringLiteral("DROP DATABASE %1").arg(database));
    asAdmin(QStringLiteral("DROP ROLE %1").arg(role));
}

TEST(Server, EachConnectionNamesTheProgramAndTheComputer)
{
    NEEDS_SERVER();
    TempDatabase temp;
    QSqlQuery q = runQuery(temp.db(), QStringLiteral("SELECT application_name FROM pg_stat_activity WHERE pid = pg_backend_pid()"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), serverApplicationName());
    EXPECT_TRUE(q.value(0).toString().startsWith(QStringLiteral("sitelog@")));
    EXPECT_GT(q.value(0).toString().size(), 8) << "the computer's name follows";
}

TEST(Server, TheOfficeRoleWritesRowsButCannotChangeOrEmptyTables)
{
    NEEDS_SERVER();
    TempDatabase temp;  // opened as the office PCs' role, granted by scripts/office-role.sql
    const QSqlDatabase db = temp.db();
    QSqlQuery who = runQuery(db, QStringLiteral("SELECT current_user"));
    ASSERT_TRUE(who.next());
    EXPECT_EQ(who.value(0).toString(), QStringLiteral("sitelog_office"));

    // Day-to-day work: rows in, changed, out, and new report ids drawn.
    runQuery(db, QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber) VALUES ('r-1')"));
    runQuery(db, QStringLiteral("UPDATE T_ConstructionInformation SET ClientName = 'x' WHERE ExecutionManagementNumber = 'r-1'"));
    EXPECT_GT(insertReturningId(db, QStringLiteral("INSERT INTO T_ConstructionSitelog (ExecutionManagementNumber) VALUES ('r-1')"), {},
                                QStringLiteral("NikkeiID")),
              0);
    runQuery(db, QStringLiteral("DELETE FROM T_ConstructionSitelog"));

    // Nothing that removes or changes the tables themselves.
    for (const QString &sql : {QStringLiteral("DROP TABLE T_MrkLaborer"), QStringLiteral("TRUNCATE T_MrkLaborer"),
                               QStringLiteral("ALTER TABLE T_MrkLaborer ADD COLUMN x INTEGER"),
                               QStringLiteral("CREATE TABLE intruder (x INTEGER)")})
        EXPECT_THROW(runQuery(db, sql), DbError) << sql.toStdString();
}
