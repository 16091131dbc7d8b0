// Several writers at once. Threads of one process (the phone server's request threads) each open
// and nest transactions on a connection of their own, and each connection's bookkeeping stays its
// own; two programs saving on the same file while a copy of it is taken wait for each other
// instead of refusing.

#include "db/backup.h"
#include "db/data_module.h"
#include "db/db.h"
#include "support/temp_database.h"
#include "support/thread_sanitizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The child program's part: set in the environment of a writer started by the test below.
const char *const WriterVariable = "SITELOG_TEST_WRITER";
constexpr int SavesPerWriter = 12;

// One save of a writer: reads first, then writes, as the report save does (it compares what is
// stored with what was loaded, then rewrites the header and the lists), each part taking a moment.
void saveOnce(const QSqlDatabase &db, int writer, int n)
{
    Transaction tx(db);
    QSqlQuery q = runQuery(db, QStringLiteral("SELECT count(*) FROM T_MrkLaborer WHERE Laborer = ?"),
                           {QStringLiteral("writer %1").arg(writer)});
    const int before = q.next() ? q.value(0).toInt() : 0;
    q = QSqlQuery();
    QThread::msleep(50);
    runQuery(db, QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, RomuId, Laborer) VALUES (?, ?, ?)"),
             {writer * 1000 + n, before + 1, QStringLiteral("writer %1").arg(writer)});
    QThread::msleep(100);
    tx.commit();
}

}  // namespace

// Not a test of its own: the writer program that the next test starts twice. It saves three times
// a second and prints how many saves were refused and why.
TEST(Writers, WriterChild)
{
    const QString writer = qEnvironmentVariable(WriterVariable);
    if (writer.isEmpty())
        GTEST_SKIP() << "run by Writers.TwoProgramsAndABackupWaitForEachOtherInsteadOfRefusing";
    // The program's own wait for the file (how long each save waited is the benchmark's business).
    DataModule module(DbSettings::fromEnvironment(QString()), QStringLiteral("writer"));
    module.open();
    int refused = 0;
    QString reason;
    QElapsedTimer clock;
    clock.start();
    for (int n = 0; n < SavesPerWriter; ++n) {
        try {
            saveOnce(module.db(), writer.toInt(), n);
        } catch (const DbError &e) {
            ++refused;
            reason = e.text();
        }
        const qint64 next = (n + 1) * 333;
        if (clock.elapsed() < next)
            QThread::msleep(next - clock.elapsed());
    }
    std::printf("refused=%d\n%s\n", refused, reason.toUtf8().constData());
    std::fflush(stdout);
}

TEST(Writers, TwoProgramsAndABackupWaitForEachOtherInsteadOfRefusing)
{
    SKIP_UNDER_THREAD_SANITIZER();
    TempDatabase t;
    if (!testsOnServer()) {
        // Enough bytes that a copy takes several steps.
        Transaction tx(t.db());
        for (int i = 0; i < 3000; ++i)
            t.exec(QStringLiteral(
                       "INSERT INTO T_ConstructionInformation (ExecutionManagementNumber, Biko) VALUES (?, ?)"),
                   {QStringLiteral("P-%1").arg(i), QString(2000, QChar(0x5099 + i % 50))});
        tx.commit();
    }
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 1; w <= 2; ++w) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = programEnvironment(t.settings());
        env.insert(QString::fromLatin1(WriterVariable), QString::number(w));
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=Writers.WriterChild")});
        ASSERT_TRUE(p->waitForStarted());
        writers.push_back(std::move(p));
    }
    // Copies taken one after the other for as long as the writers save.
    int copies = 0;
    if (!testsOnServer()) {
        const QString folder = QDir(t.folder()).filePath(QStringLiteral("copies"));
        auto running = [&] {
            return std::any_of(writers.begin(), writers.end(),
                               [](const auto &p) { return p->state() != QProcess::NotRunning; });
        };
        while (running()) {
            const QString target = QDir(folder).filePath(QStringLiteral("copy_%1.db").arg(copies));
            backupDatabase(t.db(), t.settings().password, target);
            ++copies;
            QFile::remove(target);
            for (const auto &p : writers)
                p->waitForFinished(25);
        }
        EXPECT_GT(copies, 0);
    }
    for (const auto &p : writers) {
        if (p->state() != QProcess::NotRunning) {
            ASSERT_TRUE(p->waitForFinished(120000));
        }
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        EXPECT_EQ(p->exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("refused=0\n"))) << out.toStdString();
    }
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM T_MrkLaborer")).toInt(), 2 * SavesPerWriter);
}

TEST(Writers, ThreadsKeepTheirOwnConnectionsTransactionsApart)
{
    TempDatabase t;
    constexpr int Threads = 6;
    // On the file each thread has a file of its own (the bookkeeping is what is shared); on the
    // server they share the database.
    std::vector<DbSettings> settings(Threads, t.settings());
    if (!testsOnServer())
        for (int i = 0; i < Threads; ++i) {
            settings[i].path = QDir(t.folder()).filePath(QStringLiteral("thread_%1.db").arg(i));
            ASSERT_TRUE(QFile::copy(t.path(), settings[i].path));
        }
    std::atomic<int> wrong{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i)
        threads.emplace_back([&, i] {
            try {
                DataModule module(settings[i], QStringLiteral("thread_%1").arg(i));
                module.open();
                const QSqlDatabase db = module.db();
                for (int n = 0; n < 150; ++n) {
                    wrong += inTransaction(db) ? 1 : 0;
                    Transaction outer(db);
                    wrong += inTransaction(db) ? 0 : 1;
                    {
                        Transaction step(db);
                        wrong += step.isNested() ? 0 : 1;
                        if (n % 2)
                            step.commit();
                    }
                    wrong += inTransaction(db) ? 0 : 1;
                    if (n % 3)
                        outer.commit();
                }
                wrong += inTransaction(db) ? 1 : 0;
            } catch (const DbError &) {
                ++failed;
            }
        });
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(inTransaction(t.db()));
}
