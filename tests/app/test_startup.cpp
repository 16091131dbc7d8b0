// The program's own command line: options need no display; creating a database never overwrites.

#include "db/data_module.h"
#include "db/db.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct ProgramRun {
    int exitCode;
    QString output;
};

ProgramRun runProgram(const QStringList &args, const QString &dbPath)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SITELOG_DB"), dbPath);
    env.remove(QStringLiteral("SITELOG_DB_PASSWORD"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SITELOG_EXECUTABLE), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}
}  // namespace

TEST(Startup, InitDbCreatesAnEncryptedDatabaseOnceAndNeverOverwrites)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("現場 事務所/DB/Sitelog_DB.db"));

    ProgramRun first = runProgram({QStringLiteral("--init-db")}, path);
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    ASSERT_TRUE(QFile::exists(path));

    DataModule m(DbSettings{path, QStringLiteral("KTB7390")}, QStringLiteral("startup_check"));
    ASSERT_NO_THROW(m.open());
    runQuery(m.db(), QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber) VALUES ('P-1')"));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    f.close();

    ProgramRun second = runProgram({QStringLiteral("--init-db")}, path);
    EXPECT_NE(second.exitCode, 0);
    EXPECT_TRUE(second.output.contains(QStringLiteral("上書きしません"))) << second.output.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256), before);
}

TEST(Startup, HelpAndVersionNeedNoDisplay)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DB/Sitelog_DB.db"));

    const ProgramRun help = runProgram({QStringLiteral("--help")}, path);
    EXPECT_EQ(help.exitCode, 0) << help.output.toStdString();
    for (const QString &expected : {QStringLiteral("--init-db"), QStringLiteral("--copy-db"), QStringLiteral("--version"), QStringLiteral("SITELOG_DB"),
                                    QStringLiteral("SITELOG_DB_PASSWORD"), path, QStringLiteral("ファイルなし")})
        EXPECT_TRUE(help.output.contains(expected)) << expected.toStdString() << "\n" << help.output.toStdString();
    EXPECT_FALSE(help.output.contains(QStringLiteral("KTB7390"))) << "the password is never shown";
    EXPECT_FALSE(QFile::exists(path)) << "asking for help creates nothing";

    const ProgramRun version = runProgram({QStringLiteral("--version")}, path);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.output.startsWith(QStringLiteral("sitelog"))) << version.output.toStdString();

    const ProgramRun unknown = runProgram({QStringLiteral("--no-such-option")}, path);
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.output.contains(QStringLiteral("--no-such-option")));

    // Without options and without a desktop session the program says where it must run.
    const ProgramRun windows = runProgram({}, path);
    EXPECT_NE(windows.exitCode, 0);
    EXPECT_TRUE(windows.output.contains(QStringLiteral("デスクトップのセッション"))) << windows.output.toStdString();
}
