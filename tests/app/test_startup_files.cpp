// Start-up with a database file that is not fit for use: each gets a message that says what is
// wrong (not "wrong password" for everything), and the file is left exactly as it was.

#include "app/startup.h"
#include "db/backup.h"
#include "db/daily_backup_task.h"
#include "db/data_module.h"
#include "db/db.h"
#include "support/file_checks.h"
#include "support/fixed_clock.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {
const QString Password = QStringLiteral("KTB7390");

// A copy of a fresh program database with one project, at `path`.
void writeProgramDatabase(const QString &path)
{
    DataModule::createDatabase(DbSettings{path, Password});
    DataModule m(DbSettings{path, Password}, QStringLiteral("fixture_writer"));
    m.open();
    Transaction tx(m.db());
    for (int i = 0; i < 400; ++i)
        runQuery(m.db(), QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber, Biko)"
                                        " VALUES (?, ?)"),
                 {QStringLiteral("P-%1").arg(i), QString(200, QLatin1Char('x'))});
    tx.commit();
}

void cutFile(const QString &path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.resize(size));
}

// An encrypted database with the program's password but tables of some other program.
void writeForeignDatabase(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), path});
    p.write(QStringLiteral("PRAGMA key = '%1';\nPRAGMA cipher_page_size = 4096;\n"
                           "CREATE TABLE customers (id INTEGER, name TEXT);\n")
                .arg(Password)
                .toUtf8());
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0);
}

struct StartupOutcome {
    bool open;
    QString message;
};

StartupOutcome startWith(const DbSettings &settings)
{
    ScriptedPrompter prompter;
    DataModule m(settings, QStringLiteral("startup_under_test"));
    const bool open = openDatabaseAtStartup(m, prompter);
    EXPECT_EQ(open, m.isOpen());
    return {open, prompter.texts().join(QStringLiteral("\n---\n"))};
}
}  // namespace

TEST(StartupFiles, EachBadFileGetsItsOwnMessageAndStaysUnchanged)
{
    struct Case {
        const char *name;
        std::function<void(const QString &path, const QString &folder)> prepare;
        bool opens;          // the program still works with the file (read-only is only told)
        QString expected;    // part of the message
    };
    const Case cases[] = {
        {"wrong password", [](const QString &path, const QString &) { writeProgramDatabase(path); }, false,
         QStringLiteral("パスワードが違う")},
        {"zero bytes", [](const QString &path, const QString &) { QFile f(path); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); },
         false, QStringLiteral("空です")},
        {"cut inside a page",
         [](const QString &path, const QString &) { writeProgramDatabase(path); cutFile(path, 3000); }, false,
         QStringLiteral("壊れています")},
        {"cut after whole pages",
         [](const QString &path, const QString &) { writeProgramDatabase(path); cutFile(path, 2 * 4096); }, false,
         QStringLiteral("壊れています")},
        {"another program's tables", [](const QString &path, const QString &) { writeForeignDatabase(path); },
         false, QStringLiteral("工事日報管理のデータベースではありません")},
        {"read-only file",
         [](const QString &path, const QString &folder) {
             writeProgramDatabase(path);
             QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                               | QFile::WriteOther | QFile::ExeOther);
             QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadOther);
         },
         true, QStringLiteral("読み取り専用")},
        {"read-only folder",
         [](const QString &path, const QString &folder) {
             writeProgramDatabase(path);
             QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
             QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
         },
         true, QStringLiteral("読み取り専用")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // Reachable for the ordinary user the start-up acts as.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                              | QFile::ReadOther | QFile::ExeOther);
        const QString folder = dir.filePath(QStringLiteral("DB"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Sitelog_DB.db");
        c.prepare(path, folder);
        const QByteArray before = fileChecksum(path);
        ASSERT_FALSE(before.isEmpty());

        DbSettings settings{path, Password};
        if (QString::fromLatin1(c.name) == QLatin1String("wrong password"))
            settings.password = QStringLiteral("not-the-password");
        StartupOutcome outcome;
        if (c.opens) {
            // Write protection is checked as an ordinary user would meet it.
            ActAsOrdinaryUser ordinary;
            outcome = startWith(settings);
        } else {
            outcome = startWith(settings);
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        EXPECT_EQ(outcome.open, c.opens);
        EXPECT_TRUE(outcome.message.contains(c.expected)) << outcome.message.toStdString();
        if (c.expected != QStringLiteral("パスワードが違う")) {
            EXPECT_FALSE(outcome.message.contains(QStringLiteral("パスワードが違う"))) << outcome.message.toStdString();
        }
        EXPECT_FALSE(outcome.message.contains(QStringLiteral("not-the-password")));
        EXPECT_EQ(fileChecksum(path), before) << "the file must be left as it was";
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
    }
}

// Another copy holds the file locked for writing: a start-up waits for it, and when the other copy
// takes too long, the message says that the file is busy, not that the password is wrong.
TEST(StartupFiles, AFileBeingWrittenIsWaitedForAndOtherwiseReportedAsLocked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Sitelog_DB.db"));
    writeProgramDatabase(path);
    const QByteArray before = fileChecksum(path);

    std::promise<void> locked;
    std::promise<void> release;
    std::thread other([&] {
        DataModule m(DbSettings{path, Password}, QStringLiteral("other_copy"));
        m.open();
        runQuery(m.db(), QStringLiteral("BEGIN EXCLUSIVE"));
        locked.set_value();
        release.get_future().wait();
        runQuery(m.db(), QStringLiteral("ROLLBACK"));
    });
    locked.get_future().wait();

    DbSettings impatient{path, Password};
    impatient.busyTimeoutMs = 200;
    const StartupOutcome refused = startWith(impatient);
    EXPECT_FALSE(refused.open);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("書き込み中"))) << refused.message.toStdString();
    EXPECT_FALSE(refused.message.contains(QStringLiteral("パスワード"))) << refused.message.toStdString();

    // The other copy finishes while this one waits at its first read. This one waits as long as it
    // takes, so a busy machine that lets the other copy finish late cannot make it give up first.
    std::thread finisher([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        release.set_value();
    });
    DbSettings patientSettings{path, Password};
    patientSettings.busyTimeoutMs = 24 * 60 * 60 * 1000;
    const StartupOutcome patient = startWith(patientSettings);
    EXPECT_TRUE(patient.open) << patient.message.toStdString();
    EXPECT_TRUE(patient.message.isEmpty()) << patient.message.toStdString();
    finisher.join();
    other.join();
    EXPECT_EQ(fileChecksum(path), before);
}

namespace {
// The start-up with the day's copy after the window, as the program runs it: the copy is made on
// its own thread and told when done.
StartupOutcome startAndBackUp(const DbSettings &settings)
{
    ScriptedPrompter prompter;
    DataModule m(settings, QStringLiteral("startup_under_test"));
    const bool open = openDatabaseAtStartup(m, prompter);
    std::unique_ptr<DailyBackupTask> task = startDailyBackup(m, prompter);
    if (task) {
        QEventLoop loop;
        QObject::connect(task.get(), &DailyBackupTask::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        if (task->isRunning())
            loop.exec();
        QCoreApplication::processEvents();  // the message of a failed copy
    }
    return {open, prompter.texts().join(QStringLiteral("\n---\n"))};
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}
}  // namespace

TEST(StartupFiles, ASoundDatabaseGetsOneVerifiedCopyADay)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Sitelog_DB.db"));
    writeProgramDatabase(path);
    const QString folder = dir.filePath(QStringLiteral("backup"));
    const auto startAt = [&](const QDateTime &at) {
        FixedClock clock(at);
        return startAndBackUp(DbSettings{path, Password}).message;
    };
    const QDate day(2024, 5, 20);
    EXPECT_EQ(startAt(QDateTime(day, QTime(8, 15, 0))), QString());
    EXPECT_EQ(startAt(QDateTime(day, QTime(23, 59, 59))), QString());
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("Sitelog_DB_auto_20240520_081500.db")});
    // Just after midnight it is another day's copy.
    EXPECT_EQ(startAt(QDateTime(day.addDays(1), QTime(0, 0, 1))), QString());
    const QStringList copies = filesIn(folder);
    EXPECT_EQ(copies, (QStringList{QStringLiteral("Sitelog_DB_auto_20240520_081500.db"),
                                   QStringLiteral("Sitelog_DB_auto_20240521_000001.db")}));
    for (const QString &copy : copies)
        EXPECT_NO_THROW(verifyDatabaseFile(folder + QLatin1Char('/') + copy, Password));
}

TEST(StartupFiles, ClosingDuringTheDaysCopyLeavesNoPartOfIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Sitelog_DB.db"));
    writeProgramDatabase(path);
    {
        // Several megabytes, so that the copy and its check take a moment.
        DataModule m(DbSettings{path, Password}, QStringLiteral("fixture_grower"));
        m.open();
        Transaction tx(m.db());
        for (int i = 0; i < 4000; ++i)
            runQuery(m.db(),
                     QStringLiteral("INSERT INTO T_ConstructionSitelog (ExecutionManagementNumber, WorkDetail)"
                                    " VALUES ('P-1', ?)"),
                     {QString(1000, QChar(u'工'))});
        tx.commit();
    }
    const QString folder = dir.filePath(QStringLiteral("backup"));
    ScriptedPrompter prompter;
    DataModule m(DbSettings{path, Password}, QStringLiteral("startup_under_test"));
    ASSERT_TRUE(openDatabaseAtStartup(m, prompter));
    const FixedClock clock(QDateTime(QDate(2024, 5, 20), QTime(8, 15, 0)));

    // Closed at once: nothing of the copy is left.
    startDailyBackup(m, prompter).reset();
    EXPECT_EQ(filesIn(folder), QStringList());

    // Closed while the copy is being written or checked: no half-made file, and a copy that got its
    // name before the close is a whole one.
    std::unique_ptr<DailyBackupTask> task = startDailyBackup(m, prompter);
    QElapsedTimer waited;
    waited.start();
    while (task->isRunning() && filesIn(folder).isEmpty() && waited.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    task.reset();
    const QStringList left = filesIn(folder);
    for (const QString &name : left) {
        EXPECT_FALSE(name.endsWith(QStringLiteral(".partial"))) << name.toStdString();
        EXPECT_NO_THROW(verifyDatabaseFile(folder + QLatin1Char('/') + name, Password));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.texts(), QStringList());  // an abandoned copy is no failure to report
}
