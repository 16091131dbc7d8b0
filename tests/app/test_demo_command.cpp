// `sitelog --demo-db`: a new database with sample data the program opens, never over an existing
// file, made without a display.

#include "db/data_module.h"
#include "db/db.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct DemoRun {
    int exitCode;
    QString output;
};

DemoRun runDemo(const QStringList &args, const QString &dbPath)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SITELOG_DB"), dbPath);
    env.remove(QStringLiteral("SITELOG_DB_PASSWORD"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SITELOG_EXECUTABLE), QStringList{QStringLiteral("--demo-db")} + args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}
}  // namespace

TEST(DemoCommand, MakesADatabaseTheProgramOpensAndRefusesAnExistingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DB/Sitelog_DB.db"));

    const DemoRun made = runDemo({QStringLiteral("--years"), QStringLiteral("1"), QStringLiteral("--sites"),
                                  QStringLiteral("2")},
                                 path);
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    {
        DataModule m(DbSettings{path, QStringLiteral("KTB7390")}, QStringLiteral("demo_check"));
        ASSERT_NO_THROW(m.open());
        QSqlQuery q = runQuery(m.db(), QStringLiteral("SELECT (SELECT count(*) FROM T_ConstructionInformation), "
                                                      "(SELECT count(*) FROM T_ConstructionSitelog), "
                                                      "(SELECT count(*) FROM T_MrkLaborer)"));
        ASSERT_TRUE(q.next());
        EXPECT_GE(q.value(0).toInt(), 2);
        EXPECT_GT(q.value(1).toInt(), 400) << "two sites a year: a report on every working day";
        EXPECT_GT(q.value(2).toInt(), q.value(1).toInt());
    }

    const QByteArray before = fileHash(path);
    const DemoRun again = runDemo({}, path);
    EXPECT_NE(again.exitCode, 0);
    EXPECT_TRUE(again.output.contains(QStringLiteral("上書きしません"))) << again.output.toStdString();
    EXPECT_EQ(fileHash(path), before);

    // A count out of range is refused before anything is made.
    const QString other = dir.filePath(QStringLiteral("other.db"));
    const DemoRun bad = runDemo({QStringLiteral("--years"), QStringLiteral("0")}, other);
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_TRUE(bad.output.contains(QStringLiteral("--years"))) << bad.output.toStdString();
    EXPECT_FALSE(QFile::exists(other));
}
