// The digest that tells a save whether someone else changed or deleted the report since it was
// loaded: it follows every stored value of the header and of the detail rows, and nothing else.

#include "report_fixture.h"

#include "reports/report_fingerprint.h"
#include "reports/report_save_store.h"

namespace {
// Empty subclass of ReportFixture, so these tests get their own suite name while using its helpers
// addReport, addDetailRows, tdb and db().
class ReportFingerprint : public ReportFixture {};
}  // namespace

// Both reports share project code P1 and differ only in date. A digest that picked rows by project
// code instead of by NikkeiID would see report b's edits and fail the check below.
TEST_F(ReportFingerprint, ChangesWithTheReportsOwnRowsOnly)
{
    const int a = addReport(QStringLiteral("P1"), QDate(2024, 5, 1));
    const int b = addReport(QStringLiteral("P1"), QDate(2024, 5, 2));
    addDetailRows(a, QStringLiteral("P1"));
    addDetailRows(b, QStringLiteral("P1"));
    // This digest, taken right after loading, is the baseline that every later comparison is
    // measured against.
    const QByteArray loaded = reportFingerprint(db(), a);
    ASSERT_FALSE(loaded.isEmpty());
    EXPECT_EQ(reportFingerprint(db(), a), loaded) << "reading twice gives the same digest";

    // Another report's rows do not count.
    tdb.exec(QStringLiteral("UPDATE T_MrkLaborer SET Laborer = 'x' WHERE NikkeiID = ?"), {b});
    // Report b gets the same weather change that the first case below applies to report a. If b's
    // rows leaked into a's digest, this would show it.
    tdb.exec(QStringLiteral("UPDATE T_ConstructionSitelog SET Weather = '雨' WHERE NikkeiID = ?"), {b});
    EXPECT_EQ(reportFingerprint(db(), a), loaded);

    // Each case pairs an edit with its exact inverse. For the digest to come back to the baseline
    // after the undo, the undo must restore the value the fixture helpers stored.
    struct Case {
        const char *what;
        QString change;
        QString undo;
    } cases[] = {
        {"header text", QStringLiteral("UPDATE T_ConstructionSitelog SET Weather = '雨' WHERE NikkeiID = ?"),
         QStringLiteral("UPDATE T_ConstructionSitelog SET Weather = '晴' WHERE NikkeiID = ?")},
        {"header time", QStringLiteral("UPDATE T_ConstructionSitelog SET WorkingEnd = '18:00' WHERE NikkeiID = ?"),
         QStringLiteral("UPDATE T_ConstructionSitelog SET WorkingEnd = '17:00' WHERE NikkeiID = ?")},
        {"labour hours", QStringLiteral("UPDATE T_MrkLaborer SET NormalTime = 7.5 WHERE NikkeiID = ? AND RomuId = 2"),
         QStringLiteral("UPDATE T_MrkLaborer SET NormalTime = NULL WHERE NikkeiID = ? AND RomuId = 2")},
        {"machinery row deleted", QStringLiteral("DELETE FROM T_UsingHeavyMachinery WHERE NikkeiID = ? AND RomuId = 1"),
         QStringLiteral("INSERT INTO T_UsingHeavyMachinery (NikkeiID, ExecutionManagementNumber, WorkingDate, RomuId)"
                        " VALUES (?, 'P1', '2024-05-01', 1)")},
    };
    for (const Case &c : cases) {
        tdb.exec(c.change, {a});
        // `c.what` is streamed into the failure message, so a failed expectation names the case
        // that broke.
        EXPECT_NE(reportFingerprint(db(), a), loaded) << c.what;
        tdb.exec(c.undo, {a});
        EXPECT_EQ(reportFingerprint(db(), a), loaded) << c.what << " undone";
    }

    // Removing only the header row is enough to make the report count as gone, even though detail
    // rows may remain.
    tdb.exec(QStringLiteral("DELETE FROM T_ConstructionSitelog WHERE NikkeiID = ?"), {a});
    // An empty digest is what lets a save tell a deletion apart from an ordinary change.
    EXPECT_TRUE(reportFingerprint(db(), a).isEmpty()) << "a deleted report has no digest";
}

TEST_F(ReportFingerprint, TwoConnectionsSavingTheSameReportTheSecondIsTold)
{
    const int id = addReport(QStringLiteral("P1"), QDate(2024, 5, 1));
    // A second DataModule opened with the same settings gives a separate connection to the same
    // database, as another PC would have.
    DataModule other(tdb.settings(), QStringLiteral("second_pc"));
    other.open();

    // Both load the report; the first saves, the second's save is refused untouched.
    const QByteArray loadedHere = reportFingerprint(db(), id);
    const QByteArray loadedThere = reportFingerprint(other.db(), id);
    Report mine = *readReport(db(), id);
    mine.InputMan = QStringLiteral("一人目");
    Report theirs = *readReport(other.db(), id);
    theirs.InputMan = QStringLiteral("二人目");
    const QVector<DetailRows> labour = {
        {DetailFamily::Mrk, {{QString(), QString(), QString(), QStringLiteral("普通作業員"), QStringLiteral("佐藤"),
                              QString(), QStringLiteral("8"), QString(), QString(), QStringLiteral("08:00"),
                              QStringLiteral("17:00")}}}};
    // The first save passes its load-time digest, which still matches, so it writes. saveReport
    // returns the new digest together with the outcome.
    const QByteArray afterFirst = saveReport(db(), mine, labour, loadedHere).digest;
    EXPECT_EQ(afterFirst, reportFingerprint(other.db(), id)) << "the digest of the save is what the other PC now reads";
    // The second connection still holds loadedThere, taken before the first save, so its save is
    // refused. The next two checks confirm nothing of it was written: InputMan is unchanged and
    // the one labour row remains.
    EXPECT_EQ(saveReport(other.db(), theirs, {}, loadedThere).outcome, SaveOutcome::ChangedElsewhere);
    EXPECT_EQ(readReport(db(), id)->InputMan, QStringLiteral("一人目"));
    EXPECT_EQ(rows(QStringLiteral("T_MrkLaborer"), id), 1);

    // Overwriting knowingly (no digest) goes through; a deleted report is never written back.
    saveReport(other.db(), theirs, {});
    // Without an expected digest, saveReport writes anyway. Its empty detail list replaces the
    // labour rows, so the count drops from 1 to 0.
    EXPECT_EQ(readReport(db(), id)->InputMan, QStringLiteral("二人目"));
    EXPECT_EQ(rows(QStringLiteral("T_MrkLaborer"), id), 0);
    const QByteArray beforeDelete = reportFingerprint(db(), id);
    runQuery(other.db(), QStringLiteral("DELETE FROM T_ConstructionSitelog WHERE NikkeiID = ?"), {id});
    // Once the header is deleted, the save is refused as DeletedElsewhere whether or not a digest
    // is given, so even a knowing overwrite does not recreate the report.
    EXPECT_EQ(saveReport(db(), mine, labour, beforeDelete).outcome, SaveOutcome::DeletedElsewhere);
    EXPECT_EQ(saveReport(db(), mine, labour).outcome, SaveOutcome::DeletedElsewhere);
    // Neither refused save wrote anything back: no header and no labour rows.
    EXPECT_EQ(reports(id), 0);
    EXPECT_EQ(rows(QStringLiteral("T_MrkLaborer"), id), 0);
}
