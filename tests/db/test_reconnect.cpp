// A server connection that broke: ended by the server (pg_terminate_backend), or lost to a server
// restart. Reads carry on, an operation is run again once when nothing of it was stored, and a
// server that cannot be reached again is told in Japanese with its address.
#include "db/data_module.h"
#include "db/db.h"
#include "db/reconnect.h"
#include "db/second_connection.h"
#include "support/temp_database.h"
#include "support/thread_sanitizer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <thread>

namespace {
#define NEEDS_SERVER()                                                                                            \
    do {                                                                                                          \
        if (!testsOnServer())                                                                                     \
            GTEST_SKIP() << "runs on the PostgreSQL test server";                                                 \
    } while (0)

// Ends the server process of `db`'s connection from another connection, as an administrator,
// an idle timeout or a crashed server process would.
void endServerProcess(const QSqlDatabase &db, const DbSettings &settings)
{
    QSqlQuery pid = runQuery(db, QStringLiteral("SELECT pg_backend_pid()"));
    ASSERT_TRUE(pid.next());
    DataModule other(settings, QStringLiteral("terminator"));
    other.open();
    QSqlQuery done =
        runQuery(other.db(), QStringLiteral("SELECT pg_terminate_backend(?)"), {pid.value(0).toInt()});
    ASSERT_TRUE(done.next());
    ASSERT_TRUE(done.value(0).toBool());
}

int projects(const QSqlDatabase &db)
{
    QSqlQuery q = runQuery(db, QStringLiteral("SELECT count(*) FROM T_ConstructionInformation"));
    return q.next() ? q.value(0).toInt() : -1;
}

void insertProject(const QSqlDatabase &db, const QString &number)
{
    Transaction tx(db);
    runQuery(db, QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber) VALUES (?)"),
             {number});
    tx.commit();
}

struct ShortWaits {
    ReconnectPolicy before = reconnectPolicy();
    ShortWaits() { setReconnectPolicy({3, 300}); }
    ~ShortWaits() { setReconnectPolicy(before); }
};
}  // namespace

TEST(Reconnect, AnEndedServerConnectionIsOpenedAgainAndTheSaveRunOnce)
{
    NEEDS_SERVER();
    ShortWaits waits;
    TempDatabase t;
    const QSqlDatabase db = t.db();

    // A read simply carries on.
    endServerProcess(db, t.settings());
    EXPECT_EQ(projects(db), 0);

    // A save whose transaction broke is run again once, and stored once.
    endServerProcess(db, t.settings());
    int runs = 0;
    runReconnecting(db, [&] {
        ++runs;
        insertProject(db, QStringLiteral("P-1"));
    });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(projects(db), 1);

    // A single write is not run again by itself (whether it reached the server is not known), but
    // told in Japanese; the connection is open again for the next one.
    endServerProcess(db, t.settings());
    try {
        runQuery(db, QStringLiteral(
                         "INSERT INTO T_ConstructionInformation (ExecutionManagementNumber) VALUES ('P-9')"));
        ADD_FAILURE() << "written on a connection that had ended";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbFailure::ConnectionLost);
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("データベースサーバーとの接続が切れました")))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("つなぎ直します")));
        EXPECT_TRUE(e.text().contains(QStringLiteral("\n接続先: ") + t.settings().displayName()))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("\n詳細: ")))
            << "the client library's text only as the detail";
    }
    EXPECT_EQ(projects(db), 1);

    // A save that fails for another reason is not run again.
    runs = 0;
    EXPECT_THROW(runReconnecting(db,
                                 [&] {
                                     ++runs;
                                     insertProject(db, QStringLiteral("P-1"));  // the same key again
                                 }),
                 DbError);
    EXPECT_EQ(runs, 1);
}

TEST(Reconnect, AServerThatCannotBeReachedAgainIsToldInJapaneseWithItsAddress)
{
    NEEDS_SERVER();
    ShortWaits waits;
    TempDatabase t;
    const QSqlDatabase db = t.db();
    endServerProcess(db, t.settings());
    // Without the login the connection cannot be opened again, as with a server that is down.
    SecondConnection::forgetServerPassword(db.connectionName());
    try {
        runReconnecting(db, [&] { insertProject(db, QStringLiteral("P-2")); });
        ADD_FAILURE() << "saved without a connection";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbFailure::ConnectionLost);
        EXPECT_TRUE(e.text().startsWith(QStringLiteral(
            "データベースサーバーとの接続が切れ、つなぎ直すこともできませんでした（3 回試しました）。")))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("入力した内容は登録されずに画面に残っています。")));
        EXPECT_TRUE(e.text().contains(QStringLiteral("接続先: ") + t.settings().displayName()))
            << e.text().toStdString();
    }
    // The statement's own failure is explained too, libpq's text only as the detail.
    try {
        Transaction tx(db);
        ADD_FAILURE() << "a transaction began without a connection";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbFailure::ConnectionLost) << e.text().toStdString();
    }
    // Once the server can be reached again, work goes on.
    SecondConnection::rememberServerPassword(db.connectionName(), t.settings().password);
    EXPECT_NO_THROW(runReconnecting(db, [&] { insertProject(db, QStringLiteral("P-2")); }));
    EXPECT_EQ(projects(db), 1);
}

TEST(Reconnect, AServerRestartIsSurvivedByTheNextSave)
{
    NEEDS_SERVER();
    SKIP_UNDER_THREAD_SANITIZER();
    ShortWaits waits;
    // A server of its own, so the restart disturbs no other test.
    QTemporaryDir state;
    const QString script = QStringLiteral(SITELOG_SOURCE_DIR "/scripts/pg-test-server");
    ASSERT_EQ(QProcess::execute(script, {QStringLiteral("start"), state.path()}), 0);
    struct Stop {
        QString script, state;
        ~Stop() { QProcess::execute(script, {QStringLiteral("stop"), state}); }
    } stop{script, state.path()};
    const auto read = [&](const char *name) {
        QFile f(QDir(state.path()).filePath(QString::fromLatin1(name)));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).trimmed();
    };
    DbSettings settings = DbSettings::fromLocation(read("uri"), read("password"));
    {
        // A database of its own, made from the template that has citext.
        DataModule admin(settings, QStringLiteral("restart_admin"));
        QSqlDatabase db = admin.db();
        db.setPassword(settings.password);
        ASSERT_TRUE(db.open());
        runQuery(db, QStringLiteral("CREATE DATABASE sitelog_restart"));
    }
    settings.databaseName = QStringLiteral("sitelog_restart");
    DataModule::createDatabase(settings);
    DataModule module(settings, QStringLiteral("restarted"));
    module.open();
    const QSqlDatabase db = module.db();
    insertProject(db, QStringLiteral("before"));

    const QString cluster = read("cluster");
    const QString pgCtl =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
    QStringList command = {QStringLiteral("/usr/lib/postgresql/%1/bin/pg_ctl").arg(pgCtl),
                           QStringLiteral("-D"),
                           cluster + QStringLiteral("/data"),
                           QStringLiteral("-m"),
                           QStringLiteral("fast"),
                           QStringLiteral("-w"),
                           QStringLiteral("restart")};
    if (::getuid() == 0)
        command = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + command;
    const QString program = ::getuid() == 0 ? QStringLiteral("runuser") : command.takeFirst();
    QProcess restart;
    restart.start(program, command);
    ASSERT_TRUE(restart.waitForFinished(60000));
    ASSERT_EQ(restart.exitCode(), 0) << restart.readAllStandardError().toStdString();

    int runs = 0;
    runReconnecting(db, [&] {
        ++runs;
        insertProject(db, QStringLiteral("after"));
    });
    EXPECT_EQ(projects(db), 2);
    EXPECT_LE(runs, 2);
}

// The windows' wait: the server is asked from another thread (the window's thread only opens the
// connection again once the server answered); given up (中止), the failure says what was typed
// stays on screen, and the next statement tries again.
TEST(Reconnect, TheWindowsWaitAsksFromAnotherThreadAndCanBeGivenUp)
{
    NEEDS_SERVER();
    TempDatabase t;
    const QSqlDatabase db = t.db();
    struct Restore {
        ~Restore() { setServerWait({}); }
    } restore;
    bool giveUp = false;
    int waits = 0;
    setServerWait([&](const QString &address, const std::function<bool()> &reachable) {
        ++waits;
        EXPECT_FALSE(address.isEmpty());
        bool answered = false;
        std::thread asking([&] { answered = reachable(); });
        asking.join();
        EXPECT_TRUE(answered);
        return answered && !giveUp;
    });

    endServerProcess(db, t.settings());
    EXPECT_EQ(projects(db), 0);
    EXPECT_EQ(waits, 1);

    giveUp = true;
    endServerProcess(db, t.settings());
    try {
        projects(db);
        ADD_FAILURE() << "read although the wait was given up";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbFailure::ConnectionLost);
        EXPECT_TRUE(e.text().contains(QStringLiteral("中止"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("画面に残っています"))) << e.text().toStdString();
    }
    giveUp = false;
    EXPECT_EQ(projects(db), 0);
    EXPECT_EQ(waits, 3);
}
