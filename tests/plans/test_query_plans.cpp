// The plan check: each store routine that reads or writes the large tables runs on a sample
// database of a few years and sites, its statements are caught as it runs them, and the engine's
// plan of each must read the large tables by key (no pass over a whole table or a whole index) and
// use the index that makes it cheap. A new store statement is one more row of the table below.

#include "db/db.h"
#include "app/demo_data.h"
#include "db/schema.h"
#include "labour_check/day_bookings_store.h"
#include "printing/daily_report_store.h"
#include "summaries/summary_store.h"
#include "projects/project_store.h"
#include "reports/detail_families.h"
#include "reports/detail_grid_store.h"
#include "reports/detail_row_store.h"
#include "reports/report_fingerprint.h"
#include "reports/report_save_store.h"
#include "reports/report_store.h"
#include "reports/report_suggestion_store.h"
#include "search/report_calendar.h"
#include "search/report_search_store.h"
#include "search/search_index_store.h"
#include "spreadsheet/attendance_store.h"
#include "labour_check/duplicate_store.h"
#include "support/temp_database.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QStringList BigTables = {
    QStringLiteral("t_constructionsitelog"), QStringLiteral("t_mrklaborer"),
    QStringLiteral("t_outsourcinglaborer"),  QStringLiteral("t_existsqualificationperson"),
    QStringLiteral("t_usingheavymachinery"), QStringLiteral("t_reportsearch")};

struct Statement {
    QString sql;
    QVariantList values;
};

// What an engine's plan says about one statement.
struct Plan {
    QStringList lines;
    QStringList indexes;     // the indexes it reads (lower case)
    QStringList wholeReads;  // the large tables it reads whole, table or index
};

// A value written into the statement, for the server's EXPLAIN (which cannot take parameters).
QString literal(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return v.toString();
    case QMetaType::QDate:
        return v.toDate().isValid() ? QStringLiteral("DATE '%1'").arg(v.toDate().toString(Qt::ISODate))
                                    : QStringLiteral("NULL");
    case QMetaType::QTime:
        return v.toTime().isValid() ? QStringLiteral("TIME '%1'").arg(v.toTime().toString(QStringLiteral("HH:mm")))
                                    : QStringLiteral("NULL");
    default:
        return QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''"))
               + QLatin1Char('\'');
    }
}

QString withLiterals(const QString &sql, const QVariantList &values)
{
    QString out;
    int next = 0;
    for (const QChar c : sql) {
        if (c == QLatin1Char('?') && next < values.size())
            out += literal(values.at(next++));
        else
            out += c;
    }
    return out;
}

Plan planOf(const QSqlDatabase &db, const Statement &s)
{
    Plan p;
    if (testsOnServer()) {
        QSqlQuery q = runQuery(db, QStringLiteral("EXPLAIN ") + withLiterals(s.sql, s.values));
        while (q.next())
            p.lines << q.value(0).toString();
        // A node reading a large table: a sequential scan is a whole read; an index scan is one
        // only when no condition of the node narrows the index.
        static const QRegularExpression node(
            QStringLiteral("(Seq Scan|Index Scan|Index Only Scan|Bitmap Heap Scan)"
                           "(?: Backward)?(?: using (\\w+))? on (\\w+)"));
        static const QRegularExpression bitmap(QStringLiteral("Bitmap Index Scan on (\\w+)"));
        for (int i = 0; i < p.lines.size(); ++i) {
            const QString &line = p.lines.at(i);
            if (const auto m = bitmap.match(line); m.hasMatch())
                p.indexes << m.captured(1).toLower();
            const auto m = node.match(line);
            if (!m.hasMatch())
                continue;
            const QString table = m.captured(3).toLower();
            if (!m.captured(2).isEmpty())
                p.indexes << m.captured(2).toLower();
            if (!BigTables.contains(table))
                continue;
            if (m.captured(1) == QLatin1String("Seq Scan")) {
                p.wholeReads << table;
                continue;
            }
            if (m.captured(1) == QLatin1String("Bitmap Heap Scan"))
                continue;  // its bitmap index scans below carry the conditions
            bool narrowed = false;
            for (int j = i + 1; j < p.lines.size() && !p.lines.at(j).contains(QLatin1String("->")); ++j)
                narrowed = narrowed || p.lines.at(j).contains(QLatin1String("Index Cond"));
            if (!narrowed)
                p.wholeReads << table;
        }
        return p;
    }
    QSqlQuery q = runQuery(db, QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql, s.values);
    static const QRegularExpression index(QStringLiteral("USING (?:COVERING )?INDEX (\\w+)"));
    static const QRegularExpression scan(QStringLiteral("^SCAN TABLE (\\w+)"));
    while (q.next()) {
        const QString detail = q.value(3).toString();
        p.lines << detail;
        if (const auto m = index.match(detail); m.hasMatch())
            p.indexes << m.captured(1).toLower();
        if (detail.contains(QLatin1String("INTEGER PRIMARY KEY")))
            p.indexes << QStringLiteral("primary key");
        // A full-text table is read through its own index; a sort of all the rows found is named
        // so that a row can forbid it.
        if (const auto m = scan.match(detail); m.hasMatch() && detail.contains(QLatin1String("VIRTUAL TABLE")))
            p.indexes << QStringLiteral("full-text ") + m.captured(1).toLower();
        if (detail.contains(QLatin1String("USE TEMP B-TREE FOR ORDER BY")))
            p.indexes << QStringLiteral("sort of all rows");
        if (const auto m = scan.match(detail); m.hasMatch() && BigTables.contains(m.captured(1).toLower()))
            p.wholeReads << m.captured(1).toLower();
    }
    return p;
}

// The statements a routine runs that read or change rows (inserts read nothing).
std::vector<Statement> statementsOf(const std::function<void()> &routine)
{
    std::vector<Statement> caught;
    watchStatements([&caught](const QString &sql, const QVariantList &values) {
        const QString head = sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
        if (head == QLatin1String("SELECT") || head == QLatin1String("UPDATE") || head == QLatin1String("DELETE"))
            caught.push_back({sql, values});
    });
    try {
        routine();
    } catch (...) {
        watchStatements(nullptr);
        throw;
    }
    watchStatements(nullptr);
    return caught;
}

// A sample office: three years of 24 sites (about 80 projects, 18,000 reports and 200,000 labour
// rows: a project or a month is a small part of it, as in a real office),
// made once for the whole program.
class QueryPlans : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        DemoOptions o;
        o.years = 3;
        o.sites = 24;
        o.lastDay = QDate(2026, 6, 30);
        o.qualifiedAndMachinery = true;
        if (testsOnServer()) {
            s_server = new TempServerDatabase;
            s_settings = s_server->settings();
        } else {
            s_dir = new QTemporaryDir;
            s_settings = DbSettings{s_dir->filePath(QStringLiteral("plans.db")), QStringLiteral("KTB7390")};
        }
        createDemoDatabase(s_settings, o);
        s_module = new DataModule(s_settings, QStringLiteral("plans"));
        s_module->open();
        buildSearchIndex(s_module->db());
    }
    static void TearDownTestSuite()
    {
        delete s_module;
        delete s_server;
        delete s_dir;
    }
    static QSqlDatabase db() { return s_module->db(); }
    static QVariant scalar(const QString &sql)
    {
        QSqlQuery q = runQuery(db(), sql);
        return q.next() ? q.value(0) : QVariant();
    }

    void checkEveryRoutine();

    static inline QTemporaryDir *s_dir = nullptr;
    static inline TempServerDatabase *s_server = nullptr;
    static inline DbSettings s_settings;
    static inline DataModule *s_module = nullptr;
};

void QueryPlans::checkEveryRoutine()
{
    const QSqlDatabase d = db();
    // The values the routines are asked with: the busiest project and its busiest month, its
    // newest report with own-company and subcontracted labour, a vendor and a worker of it.
    const QString project =
        scalar(QStringLiteral("SELECT ExecutionManagementNumber FROM T_ConstructionSitelog "
                              "GROUP BY ExecutionManagementNumber ORDER BY count(*) DESC, 1 LIMIT 1"))
            .toString();
    const int reportId =
        scalar(QStringLiteral("SELECT max(m.NikkeiID) FROM T_MrkLaborer m JOIN T_OutsourcingLaborer o "
                              "ON o.NikkeiID = m.NikkeiID WHERE m.ExecutionManagementNumber = '%1'")
                   .arg(project))
            .toInt();
    const std::optional<Report> report = readReport(d, reportId);
    ASSERT_TRUE(report);
    const QDate day = report->WorkingDate;
    const QDate monthStart(day.year(), day.month(), 1);
    const QDate monthEnd = monthStart.addMonths(1).addDays(-1);
    const QString vendor =
        scalar(
            QStringLiteral("SELECT min(VendorName) FROM T_OutsourcingLaborer WHERE NikkeiID = %1").arg(reportId))
            .toString();
    const QString worker =
        scalar(QStringLiteral("SELECT min(Laborer) FROM T_MrkLaborer WHERE NikkeiID = %1").arg(reportId))
            .toString();
    ASSERT_FALSE(vendor.isEmpty());
    ASSERT_FALSE(worker.isEmpty());
    QVector<DetailRows> details;
    for (const DetailTable &t : detailTables())
        details.push_back({t.family, selectDetailRows(d, t.family, reportId)});

    struct Row {
        const char *what;
        std::function<void()> routine;
        QStringList
            mustUse;  // indexes the plans must read (any statement of the routine); "a|b": either, "!a": not a
    };
    const auto ix = [](std::initializer_list<const char *> names) {
        QStringList out;
        for (const char *n : names)
            out << QString::fromLatin1(n);
        return out;
    };
    // Any index that starts with the project finds a project's reports.
    const char *ProjectReports = "ix_sitelog_project_date|ix_sitelog_project_worktype|ix_sitelog_project_plandate";
    const std::vector<Row> rows = {
        {"report list of a project", [&] { selectReports(d, project, SortByDate); }, ix({ProjectReports})},
        {"report list by work type", [&] { selectReports(d, project, SortByKousyu); }, ix({ProjectReports})},
        {"editor: digest of a report", [&] { reportFingerprint(d, reportId); },
         ix({"ix_mrk_nikkei_hours", "ix_outsourcing_nikkei"})},
        {"editor: header", [&] { readReport(d, reportId); }, {}},
        {"editor: detail rows",
         [&] {
             for (const DetailTable &t : detailTables())
                 if (detailRowsExist(d, t.family, reportId))
                     selectDetailRows(d, t.family, reportId, project);
         },
         {}},
        {"editor: cumulative quantity",
         [&] { cumulativeQuantity(d, project, report->Kousyu, report->Syubetu, report->Saibetu); },
         ix({"ix_sitelog_project_worktype"})},
        {"editor: kind and detail suggestions of a work type",
         [&] {
             syubetuSuggestions(d, report->Kousyu);
             saibetuSuggestions(d, report->Kousyu, report->Syubetu);
         },
         ix({"ix_sitelog_worktype"})},
        {"save: header and detail lists, rolled back",
         [&] {
             Transaction tx(d);
             saveReport(d, *report, details);
         },
         {}},
        {"report deletion, rolled back",
         [&] {
             Transaction tx(d);
             deleteReportWithDetails(d, reportId);
         },
         {}},
        {"project deletion, rolled back",
         [&] {
             Transaction tx(d);
             HyoushiDelete(d, project);
         },
         ix({"ix_mrk_project_date", "ix_outsourcing_project_date"})},
        {"printout: the day's work and plans",
         [&] {
             printDay(d, project, day);
             printHeading(d, project, reportId);
         },
         ix({"ix_sitelog_project_date|ix_sitelog_date", "!ix_sitelog_project_plandate"})},
        {"printout: planned work", [&] { plannedWorkLines(d, project, day.addDays(1)); },
         ix({"ix_sitelog_project_plandate"})},
        {"printout: the day's labour",
         [&] {
             ownLabourOfDay(d, project, day);
             outsourcedLabourOfDay(d, project, day);
         },
         ix({"ix_mrk_project_date", "ix_outsourcing_project_date"})},
        {"work-type quantity list", [&] { readWorkTypeList(d, project, monthEnd); }, ix({ProjectReports})},
        {"labour hours by project, a month", [&] { readLabourByProject(d, monthStart, monthEnd, {}); },
         ix({"ix_sitelog_date", "ix_mrk_nikkei_hours"})},
        {"labour hours by worker, a month", [&] { readLabourByPerson(d, monthStart, monthEnd, {}); },
         ix({"ix_sitelog_date", "ix_mrk_date_laborer"})},
        {"attendance sheet: names of the month",
         [&] {
             ownCompanyWorkers(d, project, monthStart, monthEnd);
             subcontractorsWithWorkers(d, project, monthStart, monthEnd);
         },
         ix({"ix_mrk_project_date", "ix_outsourcing_project_date"})},
        {"attendance sheet: a month's hours",
         [&] {
             LabourMonth::read(d, false, project, {monthStart, day, monthEnd});
             LabourMonth::read(d, true, project, {monthStart, day, monthEnd});
         },
         ix({"ix_mrk_project_date", "ix_outsourcing_project_date"})},
        {"attendance sheet: the vendor test",
         [&] {
             subcontractorNamesAmong(d, {vendor, worker});
         },
         ix({"ix_outsourcing_vendor"})},
        {"duplicate check, a month", [&] { findDuplicateLabour(d, monthStart, monthEnd); },
         ix({"ix_mrk_date_laborer", "ix_outsourcing_date_worker"})},
        {"over-booking warning: a worker's day in the other reports",
         [&] {
             bookingsElsewhere(d, LabourWorker{LabourKind::OwnCompany, QString(), worker}, day, reportId);
             bookingsElsewhere(d, LabourWorker{LabourKind::Subcontracted, vendor, worker}, day, reportId);
         },
         ix({"ix_mrk_date_laborer", "ix_outsourcing_date_worker"})},
        {"over-booking question at a save: every worker's day at once",
         [&] {
             bookingsElsewhereOfEach(d,
                                     {LabourWorker{LabourKind::OwnCompany, QString(), worker},
                                      LabourWorker{LabourKind::Subcontracted, vendor, worker},
                                      LabourWorker{LabourKind::OwnCompany, QString(), vendor}},
                                     day, reportId);
         },
         ix({"ix_mrk_date_laborer", "ix_outsourcing_date_worker"})},
        {"over-booking marks and question of a long list: the day's bookings at once",
         [&] {
             std::vector<LabourWorker> many;
             for (int i = 0; i <= WorkersLookedUpOneByOne; ++i) {
                 many.push_back({LabourKind::OwnCompany, QString(), worker + QString::number(i)});
                 many.push_back({LabourKind::Subcontracted, vendor, worker + QString::number(i)});
             }
             bookingsElsewhereOfEach(d, many, day, reportId);
         },
         ix({"ix_mrk_date_laborer", "ix_outsourcing_date_worker"})},
        {"report calendar: a project's month", [&] { reportDays(d, project, monthStart, monthEnd); },
         ix({"ix_sitelog_project_date|ix_sitelog_date"})},
        // The search finds its candidates through the index of character pairs, on the file newest
        // first as the index lists them (no sort of every report found), and reads the reports
        // and labour lines of the hits by key.
        {"report search: a worker in every field of every project",
         [&] {
             ReportSearchQuery q;
             q.text = worker;
             searchReports(d, q);
         },
         ix({"ix_reportsearchpairs_pairs|ix_reportsearchpairs_date|full-text t_reportsearchpairs",
             "!sort of all rows", "ix_mrk_nikkei_hours"})},
        {"report search: a vendor in one project, a period, projects in progress",
         [&] {
             ReportSearchQuery q;
             q.text = vendor;
             q.fields = FieldVendors;
             q.projectNumber = project;
             q.from = monthStart;
             q.to = monthEnd;
             q.includeFinished = false;
             searchReports(d, q);
         },
         ix({"ix_reportsearchpairs_pairs|ix_reportsearchpairs_date|ix_reportsearchpairs_project|full-text "
             "t_reportsearchpairs",
             "!sort of all rows", "ix_outsourcing_nikkei"})},
        {"report search: one character",
         [&] {
             ReportSearchQuery q;
             q.text = vendor.left(1);
             searchReports(d, q);
         },
         ix({"ix_reportsearchpairs_pairs|ix_reportsearchpairs_date|full-text t_reportsearchpairs",
             "!sort of all rows"})},
        {"search index: a project's rows removed, rolled back",
         [&] {
             Transaction tx(d);
             unindexProject(d, project);
         },
         ix({"ix_reportsearch_project"})},
    };
    // The server prices a pass over a table of this sample's size below a few thousand index
    // reads, and rightly so; at an office's size it no longer does. With sequential passes priced
    // out, its plans show whether an index serves each statement by key, which is what holds at
    // any size.
    if (testsOnServer())
        runQuery(d, QStringLiteral("SET enable_seqscan = off"));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<Statement> statements = statementsOf(row.routine);
        ASSERT_FALSE(statements.empty());
        QStringList used;
        QString plans;
        for (const Statement &s : statements) {
            const Plan p = planOf(d, s);
            used << p.indexes;
            plans += s.sql + QLatin1Char('\n') + p.lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
            EXPECT_TRUE(p.wholeReads.isEmpty())
                << "reads whole: " << p.wholeReads.join(QLatin1Char(' ')).toStdString() << "\n"
                << s.sql.toStdString() << "\n"
                << p.lines.join(QLatin1Char('\n')).toStdString();
        }
        if (qEnvironmentVariableIsSet("SHOW_PLANS"))
            std::fprintf(stderr, "%s\n%s\n", row.what, qPrintable(plans));
        // An entry "a|b" is met by either index.
        // An entry "!a" must not be read: an index that narrows the rows less than the statement could.
        for (const QString &choice : row.mustUse) {
            if (choice.startsWith(QLatin1Char('!'))) {
                EXPECT_FALSE(used.contains(choice.mid(1))) << "a plan reads " << choice.toStdString() << "\n"
                                                           << plans.toStdString();
                continue;
            }
            const QStringList alternatives = choice.split(QLatin1Char('|'));
            EXPECT_TRUE(std::any_of(alternatives.begin(), alternatives.end(),
                                    [&](const QString &index) { return used.contains(index); }))
                << "no plan reads " << choice.toStdString() << "\n"
                << plans.toStdString();
        }
    }
}

TEST_F(QueryPlans, EveryStoreStatementReadsTheLargeTablesByKey)
{
    checkEveryRoutine();
    if (testsOnServer())
        runQuery(db(), QStringLiteral("RESET enable_seqscan"));
}

// The server with its usual settings (sequential passes allowed) and a year: the duplicate check
// reads the day totals, then each group's rows by key. Left to itself, the server cannot tell how
// few totals pass the limit and reads the whole year's rows (or the whole table) into a hash
// instead. (How it reads the totals is its own choice on a sample this small.)
TEST_F(QueryPlans, TheServerReadsTheDuplicateCheckGroupByGroup)
{
    if (!testsOnServer())
        GTEST_SKIP() << "about the server's planner";
    const QDate end(2026, 6, 30);
    const std::vector<Statement> statements =
        statementsOf([&] { findDuplicateLabour(db(), end.addYears(-1).addDays(1), end); });
    ASSERT_EQ(statements.size(), 2u);
    for (const Statement &s : statements) {
        const Plan p = planOf(db(), s);
        const QString plan = p.lines.join(QLatin1Char('\n'));
        EXPECT_FALSE(plan.contains(QLatin1String("Hash Join"))) << plan.toStdString();
        EXPECT_TRUE(plan.contains(QLatin1String("Nested Loop"))) << plan.toStdString();
    }
}

// The file engine without statistics (a file whose figures were never gathered, or were lost)
// must find the same plans: the indexes alone make them the obvious choice.
TEST_F(QueryPlans, TheFileFindsTheSamePlansWithoutStatistics)
{
    SKIP_ON_SERVER();
    runQuery(db(), QStringLiteral("DELETE FROM sqlite_stat1"));
    runQuery(db(), QStringLiteral("ANALYZE sqlite_master"));  // makes the engine read the figures again
    checkEveryRoutine();
    updateStatistics(db());
}

}  // namespace
