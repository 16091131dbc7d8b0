// Times the report search on a large database, on either engine, and what keeping its index costs
// a save.
//
//   sitelog_search_bench --db PATH|postgresql://... [--runs R] [--rebuild] [--delay-ms MS]
//
// --rebuild marks the index as of an older form first, so that it is made anew (timed) as at the
// first start on a file of an earlier version. --delay-ms (a server only) times the searches once
// more through a relay that adds that much to every round trip, as an office network would.
// The database must exist (sitelog --demo-db --years 8 --sites 60, or --copy-db onto a server).
// A database without the index gets it first, and that build is timed too.

#include "db/data_module.h"
#include "db/db.h"
#include "projects/project_store.h"
#include "reports/detail_grid_store.h"
#include "reports/report_save_store.h"
#include "reports/report_store.h"
#include "search/report_search_store.h"
#include "search/search_index_store.h"

#include "delay_relay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
double fastest(int runs, const std::function<void()> &work)
{
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        const double ms = t.nsecsElapsed() / 1e6;
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}
}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    auto option = [&](const QString &name, const QString &fallback) {
        const int i = int(args.indexOf(name));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    const QString location = option(QStringLiteral("--db"), QString());
    const int runs = std::max(1, option(QStringLiteral("--runs"), QStringLiteral("5")).toInt());
    const int delayMs = option(QStringLiteral("--delay-ms"), QStringLiteral("0")).toInt();
    if (location.isEmpty()) {
        std::fprintf(stderr, "usage: sitelog_search_bench --db PATH|postgresql://... [--runs R]\n");
        return 2;
    }
    QTextStream out(stdout);
    try {
        const bool server = location.startsWith(QLatin1String("postgresql:"));
        const DbSettings settings =
            DbSettings::fromLocation(server ? location : QFileInfo(location).absoluteFilePath(),
                                     server ? QString() : QStringLiteral("KTB7390"));
        DataModule module(settings);
        module.open();
        const QSqlDatabase db = module.db();
        auto scalar = [&](const QString &sql) {
            QSqlQuery q = runQuery(db, sql);
            return q.next() ? q.value(0).toString() : QString();
        };
        out << "engine: " << (server ? "PostgreSQL" : "SQLCipher file") << ", "
            << scalar(QStringLiteral("SELECT count(*) FROM T_ConstructionSitelog")) << " reports\n\n";

        if (args.contains(QStringLiteral("--rebuild")))
            runQuery(db, QStringLiteral("UPDATE T_ReportSearchVersion SET Version = 0"));
        if (!searchIndexComplete(db)) {
            int written = 0;
            QElapsedTimer t;
            t.start();
            buildSearchIndex(db, {}, &written);
            out << "| index built at open | " << QString::number(t.elapsed() / 1000.0, 'f', 1) << " s | "
                << written << " rows |\n";
            // What the server's autovacuum does soon after a bulk write (the rows' commit marks):
            // done here at once so that the first searches below do not pay for it.
            if (server)
                for (const char *table : {"T_ReportSearch", "T_ReportSearchPairs"})
                    runQuery(db, QStringLiteral("VACUUM ANALYZE %1").arg(QLatin1String(table)));
        }
        QElapsedTimer t;
        t.start();
        const bool complete = searchIndexComplete(db);
        out << "| index check at open (counts) | " << QString::number(t.nsecsElapsed() / 1e6, 'f', 1) << " ms | "
            << (complete ? "complete" : "INCOMPLETE") << " |\n\n";

        const QString bigProject = scalar(QStringLiteral(
            "SELECT ExecutionManagementNumber FROM T_ConstructionSitelog GROUP BY ExecutionManagementNumber"
            " ORDER BY count(*) DESC, ExecutionManagementNumber LIMIT 1"));
        const QString worker =
            scalar(QStringLiteral("SELECT Laborer FROM T_MrkLaborer WHERE ExecutionManagementNumber = '%1'"
                                  " ORDER BY RomuId, Laborer LIMIT 1")
                       .arg(bigProject));
        const QString oldProject =
            scalar(QStringLiteral("SELECT min(ExecutionManagementNumber) FROM T_ConstructionSitelog"));
        QSqlQuery lastQuery = runQuery(db, QStringLiteral("SELECT max(WorkingDate) FROM T_ConstructionSitelog"));
        const QDate last = lastQuery.next() ? readDate(lastQuery.value(0)) : QDate();
        struct Case {
            QString name;
            ReportSearchQuery query;
        };
        std::vector<Case> cases;
        auto add = [&](const QString &name, const QString &text, auto change) {
            ReportSearchQuery q;
            q.text = text;
            change(q);
            cases.push_back({name, q});
        };
        add(QStringLiteral("「打設」 every field, every project (over 1,000: the newest 1,000)"),
            QStringLiteral("打設"), [](auto &) {});
        add(QStringLiteral("「ポンプ据付」 every field, every project"), QStringLiteral("ポンプ据付"),
            [](auto &) {});
        add(QStringLiteral("「ＰＯＮＰ」 (full-width, no match)"), QStringLiteral("ＰＯＮＰ"), [](auto &) {});
        add(QStringLiteral("「ﾎﾟﾝﾌﾟ」 (half-width katakana) every field"), QStringLiteral("ﾎﾟﾝﾌﾟ"), [](auto &) {});
        add(QStringLiteral("「管」 (one character) every field"), QStringLiteral("管"), [](auto &) {});
        add(QStringLiteral("「打設」 in an old project (the first of the busiest), every field"),
            QStringLiteral("打設"), [&](auto &q) { q.projectNumber = oldProject; });
        add(QStringLiteral("「φ150」 work done only, finished projects left out"), QStringLiteral("φ150"),
            [](auto &q) {
                q.fields = FieldWorkDetail;
                q.includeFinished = false;
            });
        add(QStringLiteral("own-company worker 「%1」 at %2").arg(worker, bigProject), worker, [&](auto &q) {
            q.fields = FieldOwnWorkers;
            q.projectNumber = bigProject;
        });
        add(QStringLiteral("「警備」 vendors, the last year"), QStringLiteral("警備"), [&](auto &q) {
            q.fields = FieldVendors;
            q.from = last.addYears(-1);
            q.to = last;
        });
        // Each search first on a connection of its own, just opened (nothing of the file is held
        // decrypted in memory yet, as after the program's start), then repeated. The statements
        // of a repeated search: on a server each is a round trip over the office network.
        out << "| search | first after open, ms | ms (fastest of " << runs
            << ") | statements | hits |\n|---|---:|---:|---:|---:|\n";
        auto timeSearches = [&](const DbSettings &where, const QSqlDatabase &repeatedOn) {
            for (const Case &c : cases) {
                double first = 0;
                {
                    DataModule fresh(where, QStringLiteral("first"));
                    fresh.open();
                    QElapsedTimer t;
                    t.start();
                    searchReports(fresh.db(), c.query);
                    first = t.nsecsElapsed() / 1e6;
                }
                ReportSearchResult r;
                const double ms = fastest(runs, [&] { r = searchReports(repeatedOn, c.query); });
                const StatementCounts before = statementCounts(repeatedOn);
                searchReports(repeatedOn, c.query);
                const StatementCounts used = statementCounts(repeatedOn) - before;
                out << "| " << c.name << " | " << QString::number(first, 'f', 1) << " | "
                    << QString::number(ms, 'f', 1) << " | " << used.roundTrips() << " | " << r.hits.size()
                    << (r.truncated ? "+" : "") << " |\n";
            }
        };
        timeSearches(settings, db);
        if (server && delayMs > 0) {
            // The same searches with every round trip to the server delayed, half each way.
            DelayRelay relay(settings, delayMs / 2);
            DbSettings delayed = settings;
            delayed.host = QStringLiteral("127.0.0.1");
            delayed.port = relay.port();
            DataModule slow(delayed, QStringLiteral("delayed"));
            slow.open();
            out << "\nThrough a relay adding " << delayMs << " ms to every round trip:\n\n"
                << "| search | first after open, ms | ms (fastest of " << runs
                << ") | statements | hits |\n|---|---:|---:|---:|---:|\n";
            timeSearches(delayed, slow.db());
        }
        out.flush();

        // A save with and without the index row: the newest report with own-company labour,
        // saved as it is, 20 times; then its index row alone rewritten 20 times.
        const int id = scalar(QStringLiteral("SELECT max(NikkeiID) FROM T_MrkLaborer")).toInt();
        const Report report = *readReport(db, id);
        QVector<DetailRows> details;
        for (const DetailTable &dt : detailTables())
            details.push_back({dt.family, selectDetailRows(db, dt.family, id)});
        const int repeat = 20;
        const double save = fastest(runs,
                                    [&] {
                                        for (int i = 0; i < repeat; ++i)
                                            saveReport(db, report, details);
                                    })
                            / repeat;
        const double index = fastest(runs,
                                     [&] {
                                         for (int i = 0; i < repeat; ++i) {
                                             Transaction tx(db);
                                             indexReport(db, id);
                                             tx.commit();
                                         }
                                     })
                             / repeat;
        const double indexInside = fastest(runs,
                                           [&] {
                                               Transaction tx(db);
                                               for (int i = 0; i < repeat; ++i)
                                                   indexReport(db, id);
                                               tx.commit();
                                           })
                                   / repeat;
        out << "\n| save of report " << id << " (committed, index row included) | "
            << QString::number(save, 'f', 2) << " ms |\n| its index row alone, own transaction | "
            << QString::number(index, 'f', 2)
            << " ms |\n| its index row alone, inside a transaction (what a save adds) | "
            << QString::number(indexInside, 'f', 2) << " ms |\n";

        // The deletion of the busiest project (its index rows and words too), rolled back.
        {
            QSqlQuery n = runQuery(
                db,
                QStringLiteral("SELECT count(*) FROM T_ConstructionSitelog WHERE ExecutionManagementNumber = ?"),
                {bigProject});
            const int reports = n.next() ? n.value(0).toInt() : 0;
            Transaction tx(db);
            QElapsedTimer d;
            d.start();
            HyoushiDelete(db, bigProject);
            out << "| deletion of project " << bigProject << " (" << reports << " reports), rolled back | "
                << QString::number(d.nsecsElapsed() / 1e6, 'f', 1) << " ms |\n";
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
