// The command line against the PostgreSQL test server: where --copy-db takes a server's password
// from (PGPASSWORD, ~/.pgpass, else asked on the terminal without echo), and what it prints.

#include "db/data_module.h"
#include "db/db.h"
#include "support/temp_database.h"
#include "support/terminal_child.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Skips the test when the suite is not run against the PostgreSQL test server. The do-while(0)
// wrapper makes the macro a single statement, so it is safe after an if. GTEST_SKIP returns from
// the function it appears in, so the macro must be used in the test body itself, not inside a
// helper.
#define NEEDS_SERVER() \
    do { if (!testsOnServer()) GTEST_SKIP() << "runs on the PostgreSQL test server"; } while (0)

// Builds the server address with user, database and host but no password, so the copy has to find
// the password elsewhere, which is exactly what the tests check.
QString serverAddress(const DbSettings &s)
{
    // The host is a query parameter, a form libpq also accepts for a socket directory.
    return QStringLiteral("postgresql://%1@/%2?host=%3").arg(s.user, s.databaseName, s.host);
}

// A file database with one project, made by the program itself.
QString fileWithOneProject(const QTemporaryDir &dir)
{
    // Made through the program's own createDatabase, so the source has this version's tables. The
    // one project is what the copy's row count of 1 later shows arrived.
    const QString path = dir.filePath(QStringLiteral("Sitelog_DB.db"));
    DbSettings file;
    file.path = path;
    file.password = QStringLiteral("KTB7390");
    DataModule::createDatabase(file);
    DataModule m(file, QStringLiteral("copy_source"));
    m.open();
    runQuery(m.db(), QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber) VALUES ('K-1')"));
    return path;
}

int serverProjects(const DbSettings &server)
{
    DataModule m(server, QStringLiteral("copy_check"));
    m.open();
    QSqlQuery q = runQuery(m.db(), QStringLiteral("SELECT count(*) FROM T_ConstructionInformation"));
    // Returns -1 when the count query gives no row, so a failed read cannot pass for an empty
    // table.
    return q.next() ? q.value(0).toInt() : -1;
}

struct CommandRun {
    int exitCode;
    QString output;
};

// Runs --copy-db with no terminal. Stdin is a closed pipe, so the program cannot prompt for a
// password.
CommandRun copyWithoutTerminal(const QString &from, const QString &to, const QString &pgPassword)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables, only the two addresses on the command line decide what is copied
    // and with which file password.
    env.remove(QStringLiteral("SITELOG_DB"));
    env.remove(QStringLiteral("SITELOG_DB_PASSWORD"));
    // Points libpq at a password file that cannot exist, so a ~/.pgpass belonging to whoever runs
    // the tests can never supply the password.
    env.insert(QStringLiteral("PGPASSFILE"), QStringLiteral("/nonexistent/pgpass"));
    // An empty pgPassword removes the variable entirely rather than setting it to an empty value.
    if (pgPassword.isEmpty())
        env.remove(QStringLiteral("PGPASSWORD"));
    else
        env.insert(QStringLiteral("PGPASSWORD"), pgPassword);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SITELOG_EXECUTABLE), {QStringLiteral("--copy-db"), from, to});
    p.closeWriteChannel();
    p.waitForFinished(120000);
    // Standard output and standard error are joined in that order, not interleaved as printed, so
    // checks on this text test content and line counts, never order.
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}
}  // namespace

TEST(ServerCommands, CopyTakesTheServersPasswordFromLibpqAndSaysTheRuleWithoutIt)
{
    NEEDS_SERVER();
    QTemporaryDir dir;
    const QString file = fileWithOneProject(dir);
    TempServerDatabase server;
    const QString address = serverAddress(server.settings());

    // With no password from libpq's sources and no terminal, the copy must fail with exit code 1
    // and name both places it looks.
    const CommandRun refused = copyWithoutTerminal(file, address, QString());
    EXPECT_EQ(refused.exitCode, 1) << refused.output.toStdString();
    EXPECT_TRUE(refused.output.contains(QStringLiteral("PGPASSWORD")) && refused.output.contains(QStringLiteral("~/.pgpass")))
        << refused.output.toStdString();
    // The two newlines are counted across both streams together.
    EXPECT_EQ(refused.output.count(QLatin1Char('\n')), 2) << "one message, no second one after it";

    const CommandRun copied = copyWithoutTerminal(file, address, server.settings().password);
    ASSERT_EQ(copied.exitCode, 0) << copied.output.toStdString();
    // Off a terminal: each table once, with its count, and no progress line.
    EXPECT_TRUE(copied.output.contains(QStringLiteral("T_ConstructionInformation: 1 行\n"))) << copied.output.toStdString();
    EXPECT_EQ(copied.output.count(QStringLiteral("T_ConstructionInformation")), 1) << copied.output.toStdString();
    // A carriage return would mean a progress line rewritten in place. Such a line belongs only on
    // a terminal.
    EXPECT_FALSE(copied.output.contains(QLatin1Char('\r')));
    // Checked through a fresh connection to the server, not from the program's output.
    EXPECT_EQ(serverProjects(server.settings()), 1);
}

TEST(ServerCommands, CopyAsksForAMissingServerPasswordOnTheTerminalWithoutShowingIt)
{
    NEEDS_SERVER();
    QTemporaryDir dir;
    // Converted before the lambda runs, because execl needs C strings and these buffers outlive
    // the call.
    const QByteArray file = fileWithOneProject(dir).toUtf8();
    TempServerDatabase server;
    const QByteArray address = serverAddress(server.settings()).toUtf8();

    // The lambda ends in execl, so its environment changes apply only to the started program. With
    // no variable and no usable password file, only the terminal is left to ask.
    TerminalChild program([&] {
        ::unsetenv("SITELOG_DB");
        ::unsetenv("SITELOG_DB_PASSWORD");
        ::unsetenv("PGPASSWORD");
        ::setenv("PGPASSFILE", "/nonexistent/pgpass", 1);
        ::execl(SITELOG_EXECUTABLE, "sitelog", "--copy-db", file.constData(), address.constData(), static_cast<char *>(nullptr));
    });
    ASSERT_TRUE(program.started());
    // The prompt must appear before anything is typed; otherwise the typed password would go
    // nowhere.
    ASSERT_TRUE(program.waitFor(QStringLiteral("のパスワード: "))) << "no password prompt; " << program.shown();
    // The trailing newline stands for the Enter key that ends the hidden input.
    ASSERT_TRUE(program.type(server.settings().password.toUtf8() + '\n'));
    EXPECT_TRUE(program.waitFor(QStringLiteral("コピーしました"))) << program.shown();
    ASSERT_TRUE(program.waitForExit()) << "the program did not end and was killed; " << program.shown();

    EXPECT_TRUE(program.exitedWith(0)) << program.shown();
    // seen() holds everything the terminal showed, so the password's absence means the typed
    // characters were not echoed.
    EXPECT_FALSE(program.seen().contains(server.settings().password.toUtf8())) << program.shown();
    EXPECT_EQ(serverProjects(server.settings()), 1);
}
