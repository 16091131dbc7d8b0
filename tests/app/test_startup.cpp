// The program's own command line: creating a database needs no display and never overwrites.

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
    // A company's records: readable and writable by the owner only.
    const QFileDevice::Permissions perms = QFile::permissions(path);
    EXPECT_TRUE(perms.testFlag(QFileDevice::ReadOwner) && perms.testFlag(QFileDevice::WriteOwner));
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther))
        << std::hex << int(perms);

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
