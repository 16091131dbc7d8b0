// `sitelog --demo-db`: a new database with sample data the program opens, never over an existing
// file, made without a display.

#include "db/data_module.h"
#include "db/db.h"
#include "spreadsheet/workbook.h"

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

// Runs the program with --demo-db plus the given arguments, passing dbPath through SITELOG_DB. The
// password variable is removed so the caller's environment cannot supply one, and DISPLAY and
// QT_QPA_PLATFORM are removed so the command must work without a display. It waits up to 120
// seconds.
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
    // Both streams are joined into one text, so a check can find a message whichever stream it
    // went to.
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

// SHA-256 of the file's bytes, or an empty array when the file cannot be opened. Comparing it
// before and after a refused run shows that the file was left byte for byte as it was.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}
}  // namespace

TEST(DemoCommand, MakesADatabaseTheProgramOpensAndRefusesAnExistingFile)
{
    QTemporaryDir dir;
    // The DB folder does not exist yet, so a run that succeeds must make the parent folder as well
    // as the file.
    const QString path = dir.filePath(QStringLiteral("DB/Sitelog_DB.db"));

    const DemoRun made = runDemo({QStringLiteral("--years"), QStringLiteral("1"), QStringLiteral("--sites"),
                                  QStringLiteral("2")},
                                 path);
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    {
        // Opening through the program's own data module shows that the program accepts the file.
        DataModule m(DbSettings{path, QStringLiteral("KTB7390")}, QStringLiteral("demo_check"));
        ASSERT_NO_THROW(m.open());
        QSqlQuery q = runQuery(m.db(), QStringLiteral("SELECT (SELECT count(*) FROM T_ConstructionInformation), "
                                                      "(SELECT count(*) FROM T_ConstructionSitelog), "
                                                      "(SELECT count(*) FROM T_MrkLaborer)"));
        ASSERT_TRUE(q.next());
        EXPECT_GE(q.value(0).toInt(), 2);
        EXPECT_GT(q.value(1).toInt(), 400) << "two sites a year: a report on every working day";
        // More own-labour rows than reports, so on average a report lists more than one worker.
        EXPECT_GT(q.value(2).toInt(), q.value(1).toInt());
    }

    // A sample attendance template beside it, named in what the command says.
    const QString sampleTemplate = dir.filePath(QStringLiteral("DB/出面表ひな形.xlsx"));
    EXPECT_TRUE(QFile::exists(sampleTemplate));
    EXPECT_TRUE(made.output.contains(QStringLiteral("出面表ひな形.xlsx"))) << made.output.toStdString();
    // The template must open as a workbook, not merely exist under the announced name.
    ASSERT_NO_THROW(Workbook::open(sampleTemplate));

    const QByteArray before = fileHash(path);
    // This run has no options, so its refusal can come only from the file that is already there.
    const DemoRun again = runDemo({}, path);
    EXPECT_NE(again.exitCode, 0);
    EXPECT_TRUE(again.output.contains(QStringLiteral("上書きしません"))) << again.output.toStdString();
    EXPECT_EQ(fileHash(path), before);

    // A count out of range is refused before anything is made.
    const QString other = dir.filePath(QStringLiteral("other.db"));
    // --years 0 is out of range. The message must name the option, and other.db must not exist
    // afterwards, which shows the check runs before anything is created.
    const DemoRun bad = runDemo({QStringLiteral("--years"), QStringLiteral("0")}, other);
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_TRUE(bad.output.contains(QStringLiteral("--years"))) << bad.output.toStdString();
    EXPECT_FALSE(QFile::exists(other));
}

TEST(DemoCommand, AttendanceTemplateIsWrittenOnceAndHasTheSheetTheOutputFills)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ひな形.xlsx"));
    // Clears the display variables as runDemo does, but sets no SITELOG_DB, since the template is
    // written to the path given on the command line.
    const auto run = [&] {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(SITELOG_EXECUTABLE), {QStringLiteral("--attendance-template"), path});
        p.waitForFinished(60000);
        return DemoRun{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
    };
    const DemoRun made = run();
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    auto book = Workbook::open(path);
    // findSheet gives a negative index when no sheet has that name.
    const int form = book->findSheet(QStringLiteral("Sheet1"));
    ASSERT_GE(form, 0);
    Worksheet s = book->sheet(form);
    // The day row empty for the output, a weekday under every day, the kinds of hours named.
    for (int c = 3; c <= 33; ++c) {
        EXPECT_TRUE(s.value(2, c).isEmpty()) << c;
        EXPECT_FALSE(s.value(3, c).isNull()) << c;
        EXPECT_FALSE(s.formula(3, c).isEmpty()) << c;
    }
    // Blocks start at rows 4, 9, 14, 19, 24 and 29, five rows apart. In each block, column 2 of
    // the first row and of the fourth row carry the labels checked here.
    for (int r = 4; r <= 29; r += 5) {
        EXPECT_TRUE(s.value(r, 1).isEmpty()) << r;
        EXPECT_EQ(s.value(r, 2).text, QStringLiteral("就業")) << r;
        EXPECT_EQ(s.value(r + 3, 2).text, QStringLiteral("計")) << r;
    }
    // The last block, starting at row 29, has its first column merged over its five rows, 29 to
    // 33.
    EXPECT_TRUE(s.mergedRanges().contains(QStringLiteral("A29:A33")));

    const QByteArray before = fileHash(path);
    // Writing the template to the same path again is refused, and the hash shows the first file
    // was not touched.
    const DemoRun again = run();
    EXPECT_NE(again.exitCode, 0);
    EXPECT_TRUE(again.output.contains(QStringLiteral("上書きはしません"))) << again.output.toStdString();
    EXPECT_EQ(fileHash(path), before);
}
