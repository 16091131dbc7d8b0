// The summaries and the daily report printout send the engine a fixed number of statements,
// whatever the number of projects, reports, work types, workers and days they cover: on an office
// network every statement is a round trip to the server.

#include "printing/daily_report_printout.h"
#include "summaries/labour_summary_window.h"
#include "summaries/summary_store.h"
#include "summaries/work_type_windows.h"

#include "summary_fixture.h"
#include "support/widgets.h"
#include "support/statement_counts.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>
#include <functional>

namespace {

// What one run of an operation covers.
struct Scope {
    QString project;
    int reportId = 0;
    QDate day;       // the printout's day
    QDate from, to;  // the summaries' period; `to` is the work-type list's closing date
};

class SummaryRoundTrips : public SummaryFixture {
protected:
    // A report with work texts and a planned date (the next day), so the printout reads them all.
    int fullReport(const QString &number, const QDate &date, const QString &kousyu, int n)
    {
        const int id = report(number, date, kousyu, QStringLiteral("種別%1").arg(n % 2),
                              QStringLiteral("細別%1").arg(n % 3), 1.5 * n);
        tdb.exec(QStringLiteral("UPDATE T_ConstructionSitelog SET WorkDetail = ?, NextWorkSchedule = ?, "
                                "WorkingPlanDate = ? WHERE NikkeiID = ?"),
                 {QStringLiteral("作業%1,片付け").arg(n), QStringLiteral("予定%1").arg(n), date.addDays(1), id});
        return id;
    }

    // One project, one day, one report with one worker of each kind.
    Scope small()
    {
        project(QStringLiteral("S-1"), QStringLiteral("小さな工事"));
        const int id = fullReport(QStringLiteral("S-1"), QDate(2024, 5, 1), QStringLiteral("土工"), 1);
        own(id, QStringLiteral("山田"), 8);
        sub(id, QStringLiteral("ABC建設"), QStringLiteral("鳶工"), 8);
        return {QStringLiteral("S-1"), id, QDate(2024, 5, 1), QDate(2024, 5, 1), QDate(2024, 5, 31)};
    }

    // Five projects (one without a registered title), twelve days, three work types a day, each
    // report with four own-company workers and two vendors' workers.
    Scope larger()
    {
        int first = 0;
        int n = 0;
        for (int p = 1; p <= 5; ++p) {
            const QString number = QStringLiteral("L-%1").arg(p);
            if (p != 5)
                project(number, QStringLiteral("大きな工事%1").arg(p));
            for (int d = 1; d <= 12; ++d)
                for (const QString &kousyu :
                     {QStringLiteral("土工"), QStringLiteral("型枠工"), QStringLiteral("舗装工")}) {
                    const int id = fullReport(number, QDate(2024, 6, d * 2), kousyu, ++n);
                    if (!first)
                        first = id;
                    for (int w = 0; w < 4; ++w)
                        own(id, QStringLiteral("作業員%1").arg((n + w) % 9), 2 + w, w % 2, 0,
                            w % 2 ? QStringLiteral("普通作業員") : QStringLiteral("特殊作業員"));
                    sub(id, QStringLiteral("協力会社%1").arg(n % 3), QStringLiteral("鳶工"), 8, 1);
                    sub(id, QStringLiteral("協力会社%1").arg((n + 1) % 3), QStringLiteral("土工"), 4);
                }
        }
        return {QStringLiteral("L-1"), first, QDate(2024, 6, 2), QDate(2024, 6, 1), QDate(2024, 6, 30)};
    }
};

TEST_F(SummaryRoundTrips, EachOperationTakesAsManyStatementsForLittleDataAsForMuch)
{
    const Scope few = small();
    const Scope many = larger();

    struct Operation {
        const char *name;
        int statements;  // run once the connection keeps them: one round trip each
        std::function<void(const Scope &)> run;
    };
    const std::vector<Operation> operations = {
        {"daily report printout", 5,
         [&](const Scope &s) {
             const DailyReportContent c = collectDailyReport(
                 db(), {s.project, s.project, s.reportId, s.day, QStringLiteral("晴"), QString()});
             EXPECT_TRUE(c.failures.isEmpty());
             EXPECT_FALSE(c.ownLabour.isEmpty());
             EXPECT_FALSE(c.nextWorkSchedule.isEmpty());
         }},
        {"labour hours by project", 2,
         [&](const Scope &s) { EXPECT_FALSE(readLabourByProject(db(), s.from, s.to)->empty()); }},
        {"labour hours by worker", 3,
         [&](const Scope &s) { EXPECT_FALSE(readLabourByPerson(db(), s.from, s.to)->workers.empty()); }},
        {"work-type quantity list", 6,
         [&](const Scope &s) { EXPECT_FALSE(readWorkTypeList(db(), s.project, s.to).blocks.empty()); }},
        // The windows read nothing else.
        {"自社労務時数 window, 集計 by project and by worker", 5,
         [&](const Scope &s) {
             TF_RoumuSUM w(db(), prompter);
             child<QDateEdit>(&w, "dtp_start")->setDate(s.from);
             child<QDateEdit>(&w, "dtp_end")->setDate(s.to);
             for (const bool byPerson : {false, true}) {
                 child<QCheckBox>(&w, "ckb_ByPersonal")->setChecked(byPerson);
                 child<QPushButton>(&w, "B_RomuSQL")->click();
             }
         }},
        {"工種別一覧印刷 window filled", 6,
         [&](const Scope &s) {
             TF_KousyuPrint w(db(), prompter, s.project, QStringLiteral("工事"), s.to);
             EXPECT_TRUE(w.FormShow());
         }},
    };

    for (const Operation &op : operations) {
        SCOPED_TRACE(op.name);
        // Each scope twice: the first run on the connection prepares what it keeps.
        auto countOf = [&](const Scope &s) {
            op.run(s);
            const StatementCounts before = statementCounts(db());
            op.run(s);
            return statementCounts(db()) - before;
        };
        const StatementCounts little = countOf(few);
        const StatementCounts much = countOf(many);
        std::printf("%s: %s\n", op.name, describe(much).c_str());
        EXPECT_EQ(little, much) << describe(little) << " / " << describe(much);
        EXPECT_EQ(much.run, op.statements) << describe(much);
        EXPECT_EQ(much.prepared + much.released + much.transactions, 0) << describe(much);
    }
}

}  // namespace
