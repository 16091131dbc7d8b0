// Times what the over-booking warning reads while a report is entered, on a large database made
// with `sitelog --demo-db`:
//
//   labour_check_bench --db PATH [--samples N]      (PATH a file or a postgresql:// address)
//
// - the line under a labour panel: a worker's hours of a day in the other reports (one query on the
//   index by day and worker, and vendor), for N workers and days picked across the whole period,
//   own-company and subcontracted;
// - the question at 登録 (and the row marks): every worker of a whole report looked up.
// Prints the median, the 95th percentile and the slowest of each, in milliseconds.

#include "db/data_module.h"
#include "db/db.h"
#include "labour_check/day_bookings_store.h"
#include "reports/detail_grid_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Sample {
    LabourWorker worker;
    QDate day;
    int report;
};

void report(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    std::printf("%-62s n=%4zu  median %6.3f  p95 %6.3f  max %6.3f ms\n", what, ms.size(), at(0.5), at(0.95),
                ms.back());
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString path;
    int samples = 300;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--db"))
            path = args[i + 1];
        else if (args[i] == QLatin1String("--samples"))
            samples = args[i + 1].toInt();
    }
    if (path.isEmpty()) {
        std::fprintf(stderr, "usage: labour_check_bench --db PATH [--samples N]\n");
        return 2;
    }
    // A file's password, or a server's (SITELOG_DB_PASSWORD as the program reads it).
    const QString password = qEnvironmentVariableIsSet("SITELOG_DB_PASSWORD")
                                 ? qEnvironmentVariable("SITELOG_DB_PASSWORD")
                                 : QStringLiteral("KTB7390");
    DbSettings settings = DbSettings::fromLocation(path, password);
    DataModule module(settings);
    module.open();
    const QSqlDatabase db = module.db();

    // Reports picked at random over the whole period; the first worker of each.
    QRandomGenerator rng(27);
    QSqlQuery top = runQuery(db, QStringLiteral("SELECT MAX(NikkeiID) FROM T_ConstructionSitelog"));
    top.next();
    const int last = top.value(0).toInt();

    std::vector<Sample> own, sub;
    std::vector<int> reports;
    while (int(own.size()) < samples || int(sub.size()) < samples) {
        const int id = 1 + int(rng.bounded(quint32(last)));
        QSqlQuery m = runQuery(db,
                               QStringLiteral("SELECT Laborer, WorkingDate FROM T_MrkLaborer WHERE NikkeiID = ? "
                                              "ORDER BY RomuId LIMIT 1"),
                               {id});
        if (m.next() && int(own.size()) < samples) {
            own.push_back({{LabourKind::OwnCompany, QString(), readText(m.value(0))}, readDate(m.value(1)), id});
            reports.push_back(id);
        }
        QSqlQuery s = runQuery(db,
                               QStringLiteral("SELECT VendorName, Laborer, WorkingDate FROM T_OutsourcingLaborer "
                                              "WHERE NikkeiID = ? ORDER BY RomuId LIMIT 1"),
                               {id});
        if (s.next() && int(sub.size()) < samples)
            sub.push_back({{LabourKind::Subcontracted, readText(s.value(0)), readText(s.value(1))},
                           readDate(s.value(2)),
                           id});
    }

    for (const auto &[name, set] : {std::pair{"panel line, own-company worker (bookingsElsewhere)", &own},
                                    std::pair{"panel line, subcontracted worker (bookingsElsewhere)", &sub}}) {
        std::vector<double> ms;
        size_t found = 0;
        for (const Sample &x : *set) {
            QElapsedTimer t;
            t.start();
            found += bookingsElsewhere(db, x.worker, x.day, x.report).size();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        report(name, ms);
        std::printf("  (%zu other bookings found in all)\n", found);
    }

    std::vector<double> ms;
    size_t workers = 0;
    for (int id : reports) {
        QSqlQuery d =
            runQuery(db, QStringLiteral("SELECT WorkingDate FROM T_ConstructionSitelog WHERE NikkeiID = ?"), {id});
        if (!d.next())
            continue;
        const QDate day = readDate(d.value(0));
        std::vector<ReportLabourRow> rows =
            reportLabourRows(DetailFamily::Mrk, selectDetailRows(db, DetailFamily::Mrk, id));
        for (const ReportLabourRow &r :
             reportLabourRows(DetailFamily::Outsourcing, selectDetailRows(db, DetailFamily::Outsourcing, id)))
            rows.push_back(r);
        workers += rows.size();
        QElapsedTimer t;
        t.start();
        workersOverLimit(db, day, id, rows);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    report("save question / row marks: a whole report (workersOverLimit)", ms);
    std::printf("  (%.1f labour rows per report on average)\n",
                double(workers) / double(std::max<size_t>(1, ms.size())));
    return 0;
}
