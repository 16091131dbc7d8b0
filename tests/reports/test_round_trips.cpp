// Opening and saving a report send the engine a fixed number of statements, whatever the length of
// its lists: on an office network every statement is a round trip to the server.

#include "editor_fixture.h"

#include "db/db.h"

namespace {

class RoundTrips : public EditorFixture {
protected:
    // A full report of P1 with `n` rows in each of its four lists, every worker a different one.
    int reportWithRows(const QDate &date, int n)
    {
        const int id = addFullReport(date);
        for (const DetailTable &t : detailTables())
            for (int romu = 1; romu <= n; ++romu) {
                QStringList columns{QStringLiteral("NikkeiID"), QStringLiteral("ExecutionManagementNumber"),
                                    QStringLiteral("WorkingDate"), QStringLiteral("RomuId")};
                QVariantList values{id, QStringLiteral("P1"), date, romu};
                if (t.columns.contains(QStringLiteral("Laborer"))) {
                    columns << QStringLiteral("Laborer");
                    values << QStringLiteral("作業員%1").arg(romu);
                }
                if (t.columns.contains(QStringLiteral("VendorName"))) {
                    columns << QStringLiteral("VendorName");
                    values << QStringLiteral("協力会社%1").arg(romu % 3);
                }
                QStringList marks;
                for (int i = 0; i < columns.size(); ++i)
                    marks << QStringLiteral("?");
                tdb.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(t.table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                         values);
            }
        return id;
    }

    struct Counts {
        StatementCounts open, save;
    };

    // The statements of opening the editor on the report and of saving it with 登　録, the second
    // time round (the first prepares what the connection keeps).
    Counts countsOf(int id)
    {
        Counts c;
        for (int round = 0; round < 2; ++round) {
            editor.reset();
            list = std::make_unique<ReportList>(db(), QStringLiteral("P1"));
            list->NikkeiShow();
            list->records().walkTo(QStringLiteral("NikkeiID"), QString::number(id));
            const StatementCounts beforeOpen = statementCounts(db());
            editor = std::make_unique<TF_Nippou>(db(), prompter, *list, QStringLiteral("山田建設"));
            editor->setWeatherIconFolder(icons.path());
            editor->show();
            c.open = statementCounts(db()) - beforeOpen;
            prompter.clear();
            const StatementCounts beforeSave = statementCounts(db());
            click("bt_Registration");
            c.save = statementCounts(db()) - beforeSave;
            EXPECT_EQ(prompter.messages(), QStringList{"正常に登録されました"});
        }
        return c;
    }
};

std::string describe(const StatementCounts &c)
{
    return QStringLiteral("%1 run, %2 prepared, %3 released, %4 begin/commit")
        .arg(c.run)
        .arg(c.prepared)
        .arg(c.released)
        .arg(c.transactions)
        .toStdString();
}

TEST_F(RoundTrips, OpeningAndSavingAReportTakeAsManyStatementsForFewRowsAsForMany)
{
    const Counts few = countsOf(reportWithRows(QDate(2024, 5, 1), 2));
    // The file binds at most 999 values per statement (76 labour rows): longer lists take one
    // statement more per 76 rows there, where a statement costs no network. A server takes 5,000.
    const Counts many = countsOf(reportWithRows(QDate(2024, 5, 2), testsOnServer() ? 400 : 70));
    std::printf("open: %s\nsave: %s\n", describe(few.open).c_str(), describe(few.save).c_str());
    EXPECT_EQ(few.open, many.open) << describe(few.open) << " / " << describe(many.open);
    EXPECT_EQ(few.save, many.save) << describe(few.save) << " / " << describe(many.save);
    // Kept statements: nothing is prepared or released again once the connection has them.
    EXPECT_EQ(few.open.prepared + few.save.prepared, 0) << describe(few.open) << " / " << describe(few.save);
}

}  // namespace
