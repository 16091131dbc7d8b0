// The program's own command line: options need no display; creating a database never overwrites.

#include "db/backup.h"
#include "db/data_module.h"
#include "db/db.h"
#include "support/terminal_child.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
// Exit code plus everything printed, with standard output first and standard error after it.
struct ProgramRun {
    int exitCode;
    QString output;
};

// Runs the program with SITELOG_DB set to dbPath. An empty password leaves SITELOG_DB_PASSWORD
// unset rather than empty. The tests then open such files with the fixture password.
ProgramRun runProgram(const QStringList &args, const QString &dbPath, const QByteArray &input = QByteArray(),
                      const QString &password = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SITELOG_DB"), dbPath);
    env.remove(QStringLiteral("SITELOG_DB_PASSWORD"));
    if (!password.isEmpty())
        env.insert(QStringLiteral("SITELOG_DB_PASSWORD"), password);
    // Removing DISPLAY and QT_QPA_PLATFORM leaves no display to use, so every option here must
    // work headless. The no-option run must fail instead.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SITELOG_EXECUTABLE), args);
    p.waitForStarted();
    // The answers are written, then stdin is closed. A prompt that reads past them meets end of
    // input instead of hanging until the 60-second timeout.
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}
}  // namespace

TEST(Startup, InitDbCreatesAnEncryptedDatabaseOnceAndNeverOverwrites)
{
    QTemporaryDir dir;
    // The folders do not exist yet and their names hold a space and non-ASCII characters, so
    // --init-db must create the path and handle such names.
    const QString path = dir.filePath(QStringLiteral("現場 事務所/DB/Sitelog_DB.db"));

    ProgramRun first = runProgram({QStringLiteral("--init-db")}, path);
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    ASSERT_TRUE(QFile::exists(path));
    // A company's records: readable and writable by the owner only.
    const QFileDevice::Permissions perms = QFile::permissions(path);
    EXPECT_TRUE(perms.testFlag(QFileDevice::ReadOwner) && perms.testFlag(QFileDevice::WriteOwner));
    // No group or other bit may be set. On failure the mask is printed in hex.
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther))
        << std::hex << int(perms);

    // Opening with the fixture password after a run without SITELOG_DB_PASSWORD shows which
    // password the new file carries.
    DataModule m(DbSettings{path, QStringLiteral("KTB7390")}, QStringLiteral("startup_check"));
    ASSERT_NO_THROW(m.open());
    // A row the second --init-db would destroy if it overwrote the file.
    runQuery(m.db(), QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber) VALUES ('P-1')"));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A SHA-256 of the whole file; an equal hash afterwards means not one byte changed.
    const QByteArray before = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    f.close();

    ProgramRun second = runProgram({QStringLiteral("--init-db")}, path);
    EXPECT_NE(second.exitCode, 0);
    EXPECT_TRUE(second.output.contains(QStringLiteral("上書きしません"))) << second.output.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256), before);
}

namespace {
// Opening with a wrong password throws DbError, which the change-password test relies on. Returns
// -1 only when the count gives no row.
int projectCount(const QString &path, const QString &password)
{
    DataModule m(DbSettings{path, password}, QStringLiteral("count_check"));
    m.open();
    QSqlQuery q = runQuery(m.db(), QStringLiteral("SELECT count(*) FROM T_ConstructionInformation"));
    return q.next() ? q.value(0).toInt() : -1;
}

QString createWithOneProject(const QTemporaryDir &dir)
{
    // The database sits in a DB folder, so a default backup lands in DB/backup beside it.
    const QString path = dir.filePath(QStringLiteral("DB/Sitelog_DB.db"));
    DataModule::createDatabase(DbSettings{path, QStringLiteral("KTB7390")});
    DataModule m(DbSettings{path, QStringLiteral("KTB7390")}, QStringLiteral("fixture"));
    m.open();
    runQuery(m.db(), QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber) VALUES ('P-1')"));
    return path;
}
}  // namespace

TEST(Startup, BackupCommandWritesAVerifiedCopyBesideTheDatabaseOrWhereAsked)
{
    QTemporaryDir dir;
    const QString path = createWithOneProject(dir);

    ProgramRun byDefault = runProgram({QStringLiteral("--backup")}, path);
    ASSERT_EQ(byDefault.exitCode, 0) << byDefault.output.toStdString();
    // Exactly one file is expected. Its name is the database name plus an 8-digit date and a
    // 6-digit time.
    const QStringList copies = QDir(dir.filePath(QStringLiteral("DB/backup"))).entryList(QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Sitelog_DB_\\d{8}_\\d{6}\\.db$")).match(copies.first()).hasMatch())
        << copies.first().toStdString();
    EXPECT_TRUE(byDefault.output.contains(copies.first()));
    // The copy opens with the same password and still holds the one project.
    EXPECT_EQ(projectCount(dir.filePath(QStringLiteral("DB/backup/")) + copies.first(), QStringLiteral("KTB7390")), 1);

    // The target folder does not exist yet, and the backup must create it.
    const QString chosen = dir.filePath(QStringLiteral("持ち出し/copy.db"));
    ProgramRun asked = runProgram({QStringLiteral("--backup"), chosen}, path);
    ASSERT_EQ(asked.exitCode, 0) << asked.output.toStdString();
    EXPECT_NO_THROW(verifyDatabaseFile(chosen, QStringLiteral("KTB7390")));

    // Never over an existing file; a wrong password gives no copy.
    EXPECT_NE(runProgram({QStringLiteral("--backup"), chosen}, path).exitCode, 0);
    // A wrong password comes only through the environment. The run must fail, say so, and leave no
    // file at the target.
    ProgramRun wrong = runProgram({QStringLiteral("--backup"), dir.filePath(QStringLiteral("x.db"))}, path, {},
                                  QStringLiteral("guess"));
    EXPECT_NE(wrong.exitCode, 0);
    EXPECT_TRUE(wrong.output.contains(QStringLiteral("パスワードが違う"))) << wrong.output.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.db"))));
}

TEST(Startup, ChangePasswordReencryptsAfterABackupAndTheOldPasswordNoLongerOpens)
{
    QTemporaryDir dir;
    const QString path = createWithOneProject(dir);

    // Two different answers: nothing changes (the backup is written first all the same).
    ProgramRun mismatch = runProgram({QStringLiteral("--change-password")}, path, "Neu-1\nNeu-2\n");
    EXPECT_NE(mismatch.exitCode, 0);
    EXPECT_TRUE(mismatch.output.contains(QStringLiteral("一致しません"))) << mismatch.output.toStdString();
    // The old password still opens the file, so a mismatch left the encryption untouched.
    EXPECT_EQ(projectCount(path, QStringLiteral("KTB7390")), 1);

    // The new password has a space and non-ASCII characters, and both answers match.
    ProgramRun changed = runProgram({QStringLiteral("--change-password")}, path, "現場-Neu 2026\n現場-Neu 2026\n");
    ASSERT_EQ(changed.exitCode, 0) << changed.output.toStdString();
    EXPECT_FALSE(changed.output.contains(QStringLiteral("現場-Neu"))) << "the password is never shown";
    // The output names the variable through which later runs must supply the new password.
    EXPECT_TRUE(changed.output.contains(QStringLiteral("SITELOG_DB_PASSWORD")));
    EXPECT_EQ(projectCount(path, QStringLiteral("現場-Neu 2026")), 1);
    // The old password no longer opens the file, so it was really re-encrypted.
    EXPECT_THROW(projectCount(path, QStringLiteral("KTB7390")), DbError);

    // The backups keep the old password, so the data can be had back either way.
    const QDir backups(dir.filePath(QStringLiteral("DB/backup")));
    const QStringList copies = backups.entryList(QDir::Files);
    ASSERT_FALSE(copies.isEmpty());
    // Default QDir sorting is by name, and the names carry date and time, so last() is the newest
    // backup. That copy still opens with the old password.
    EXPECT_EQ(projectCount(backups.filePath(copies.last()), QStringLiteral("KTB7390")), 1);

    // From now on the program opens with the new password from the environment.
    ProgramRun backup = runProgram({QStringLiteral("--backup"), dir.filePath(QStringLiteral("after.db"))}, path, {},
                                   QStringLiteral("現場-Neu 2026"));
    // A later run that gives the new password through the environment can open the file again.
    EXPECT_EQ(backup.exitCode, 0) << backup.output.toStdString();
}

// On a terminal the new password is typed twice and never shown.
TEST(Startup, ChangePasswordOnATerminalDoesNotEchoWhatIsTyped)
{
    QTemporaryDir dir;
    const QString path = createWithOneProject(dir);
    const QByteArray dbPath = path.toUtf8();
    // Without SITELOG_DB_PASSWORD the program opens the file as in the runs above, then asks for
    // the new password on the terminal.
    TerminalChild program([&] {
        ::setenv("SITELOG_DB", dbPath.constData(), 1);
        ::unsetenv("SITELOG_DB_PASSWORD");
        ::execl(SITELOG_EXECUTABLE, "sitelog", "--change-password", static_cast<char *>(nullptr));
    });
    ASSERT_TRUE(program.started());
    const QByteArray typed = QStringLiteral("端末-Pass 9\n").toUtf8();
    ASSERT_TRUE(program.waitFor(QStringLiteral("新しいパスワード: ")))
        << "no password prompt; " << program.shown();
    ASSERT_TRUE(program.type(typed));
    ASSERT_TRUE(program.waitFor(QStringLiteral("（確認）"))) << "no second prompt; " << program.shown();
    ASSERT_TRUE(program.type(typed));
    EXPECT_TRUE(program.waitFor(QStringLiteral("変更しました"))) << program.shown();
    ASSERT_TRUE(program.waitForExit()) << "the program did not end and was killed; " << program.shown();

    EXPECT_TRUE(program.exitedWith(0)) << program.shown();
    // Only the ASCII part of the typed text is searched for in what the terminal showed. Its
    // absence means neither line was echoed.
    EXPECT_FALSE(program.seen().contains("Pass 9")) << program.shown();
    EXPECT_EQ(projectCount(path, QStringLiteral("端末-Pass 9")), 1);
}

TEST(Startup, HelpAndVersionNeedNoDisplay)
{
    QTemporaryDir dir;
    // The file does not exist. Help must still name this path and must not create it.
    const QString path = dir.filePath(QStringLiteral("DB/Sitelog_DB.db"));

    const ProgramRun help = runProgram({QStringLiteral("--help")}, path);
    EXPECT_EQ(help.exitCode, 0) << help.output.toStdString();
    // Help must list the options and both variables, the database path it resolved, and a note
    // that the file is missing.
    for (const QString &expected : {QStringLiteral("--init-db"), QStringLiteral("--copy-db"), QStringLiteral("--version"), QStringLiteral("SITELOG_DB"),
                                    QStringLiteral("SITELOG_DB_PASSWORD"), path, QStringLiteral("ファイルなし")})
        EXPECT_TRUE(help.output.contains(expected)) << expected.toStdString() << "\n" << help.output.toStdString();
    EXPECT_FALSE(help.output.contains(QStringLiteral("KTB7390"))) << "the password is never shown";
    EXPECT_FALSE(QFile::exists(path)) << "asking for help creates nothing";

    const ProgramRun version = runProgram({QStringLiteral("--version")}, path);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.output.startsWith(QStringLiteral("sitelog"))) << version.output.toStdString();

    const ProgramRun unknown = runProgram({QStringLiteral("--no-such-option")}, path);
    // An unknown option gives exit code 2, kept apart from the nonzero codes of failed commands,
    // and the message names the option.
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.output.contains(QStringLiteral("--no-such-option")));

    // Without options and without a desktop session the program says where it must run.
    const ProgramRun windows = runProgram({}, path);
    // With no display variables, a plain start must fail and name a desktop session as the place
    // to run.
    EXPECT_NE(windows.exitCode, 0);
    EXPECT_TRUE(windows.output.contains(QStringLiteral("デスクトップのセッション"))) << windows.output.toStdString();
}
