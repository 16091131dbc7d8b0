// Several programs saving on one database file at once, with a copy of the file being taken:
// how many saves were refused and how long each save waited.
//
//   sitelog_writers_bench [--db FILE] [--writers 2] [--rate 3] [--seconds 30] [--no-backup]
//
// Without --db a sample database (1 year × 8 sites) is made once as writers-1y-8s.db in the
// current folder. Each writer is a program of its own (this one, started again) that saves
// reports through the program's one save (saveReport: the stored report compared with what was
// loaded, the header and all lists rewritten, the search index kept) `rate` times a second, each
// time a report read just before, as the editor does. Meanwhile this program takes copies of the
// file one after the other (backupDatabase, as `--backup` and the daily copy do). It prints one
// row of a table: saves, refusals, the save's time at the median, the 99th percentile and the
// longest, and the copies taken with their time.

#include "app/demo_data.h"
#include "common/clock.h"
#include "db/backup.h"
#include "db/data_module.h"
#include "db/db.h"
#include "reports/detail_families.h"
#include "reports/detail_grid_store.h"
#include "reports/report_fingerprint.h"
#include "reports/report_save_store.h"
#include "reports/report_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString Password = QStringLiteral("KTB7390");

struct Options {
    QString db;
    int writers = 2;
    double rate = 3;
    int seconds = 30;
    bool backup = true;
    int child = -1;  // the writer's number in a child program
};

Options parse(const QStringList &args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QLatin1String("--db"))
            o.db = next, ++i;
        else if (a == QLatin1String("--writers"))
            o.writers = next.toInt(), ++i;
        else if (a == QLatin1String("--rate"))
            o.rate = next.toDouble(), ++i;
        else if (a == QLatin1String("--seconds"))
            o.seconds = next.toInt(), ++i;
        else if (a == QLatin1String("--no-backup"))
            o.backup = false;
        else if (a == QLatin1String("--child"))
            o.child = next.toInt(), ++i;
    }
    return o;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5)));
}

// A writer: reads a report as the editor opens it, then saves it, `rate` times a second. Prints
// one line per save: its milliseconds, and "refused" with the reason when it was.
int writer(const Options &o)
{
    DataModule module(DbSettings{o.db, Password}, QStringLiteral("writer"));
    module.open();
    const QSqlDatabase db = module.db();
    std::vector<int> ids;
    {
        QSqlQuery q = runQuery(db, QStringLiteral("SELECT NikkeiID FROM T_ConstructionSitelog ORDER BY NikkeiID"));
        while (q.next())
            ids.push_back(q.value(0).toInt());
    }
    QRandomGenerator random(quint32(o.child + 1));
    QElapsedTimer clock;
    clock.start();
    const qint64 periodMs = qint64(1000 / o.rate);
    for (int n = 0; clock.elapsed() < o.seconds * 1000; ++n) {
        const int id = ids.at(random.bounded(int(ids.size())));
        // The time from opening the report to the end of its save: all of it may wait for the lock.
        QElapsedTimer save;
        save.start();
        try {
            const QByteArray loaded = reportFingerprint(db, id);
            std::optional<Report> report = readReport(db, id);
            QVector<DetailRows> details;
            for (const DetailTable &t : detailTables())
                details.push_back({t.family, selectDetailRows(db, t.family, id)});
            if (!report)
                continue;
            report->InputMan = QStringLiteral("writer %1 #%2").arg(o.child).arg(n);
            const ReportSaveResult r = saveReport(db, *report, details, loaded);
            std::printf("%lld %s\n", save.elapsed(), r.outcome == SaveOutcome::Saved ? "saved" : "outcome");
        } catch (const DbError &e) {
            std::printf("%lld refused %s\n", save.elapsed(), e.text().simplified().toUtf8().constData());
        }
        std::fflush(stdout);
        const qint64 next = (n + 1) * periodMs;
        if (clock.elapsed() < next)
            QThread::msleep(next - clock.elapsed());
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options o = parse(app.arguments());
    if (o.child >= 0)
        return writer(o);
    if (o.db.isEmpty()) {
        o.db = QDir::current().filePath(QStringLiteral("writers-1y-8s.db"));
        if (!QFileInfo::exists(o.db)) {
            DbSettings settings{o.db, Password};
            createDemoDatabase(settings, {1, 8, Clock::today()});
        }
    }
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < o.writers; ++w) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--db"), o.db, QStringLiteral("--rate"), QString::number(o.rate),
                  QStringLiteral("--seconds"), QString::number(o.seconds), QStringLiteral("--child"),
                  QString::number(w)});
        if (!p->waitForStarted())
            return 1;
        writers.push_back(std::move(p));
    }
    auto running = [&] {
        return std::any_of(writers.begin(), writers.end(),
                           [](const auto &p) { return p->state() != QProcess::NotRunning; });
    };
    std::vector<double> copies;
    QString copyFailure;
    if (o.backup) {
        DataModule module(DbSettings{o.db, Password}, QStringLiteral("backup"));
        module.open();
        const QString folder = QFileInfo(o.db).absoluteDir().filePath(QStringLiteral("writers-bench-copies"));
        // The writers open first.
        QThread::msleep(300);
        while (running()) {
            const QString target = QDir(folder).filePath(QStringLiteral("copy.db"));
            QElapsedTimer t;
            t.start();
            try {
                backupDatabase(module.db(), Password, target);
                copies.push_back(double(t.elapsed()));
            } catch (const DbError &e) {
                copyFailure = e.text().simplified();
            }
            QFile::remove(target);
            // Also how a finished writer is noticed: a process's state changes only while waited for.
            for (const auto &p : writers)
                p->waitForFinished(100);
        }
        QDir(folder).removeRecursively();
    }
    std::vector<double> waits;
    int refused = 0;
    QString reason;
    for (const auto &p : writers) {
        p->waitForFinished(-1);
        for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
            if (line.isEmpty())
                continue;
            waits.push_back(line.split(' ').value(0).toDouble());
            if (line.contains(" refused ")) {
                ++refused;
                reason = QString::fromUtf8(line.mid(line.indexOf(" refused ") + 9));
            }
        }
    }
    const double size = double(QFileInfo(o.db).size()) / (1024 * 1024);
    std::printf("| file | writers × saves/s | s | saves | refused | p50 ms | p99 ms | longest ms | copies taken | "
                "copy ms (median) |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    std::printf("| %.0f MB | %d × %g | %d | %zu | %d | %.0f | %.0f | %.0f | %s | %.0f |\n", size, o.writers,
                o.rate, o.seconds, waits.size(), refused, percentile(waits, 0.5), percentile(waits, 0.99),
                percentile(waits, 1.0), o.backup ? qPrintable(QString::number(copies.size())) : "(none)",
                percentile(copies, 0.5));
    if (refused)
        std::printf("refused, for instance: %s\n", qPrintable(reason));
    if (!copyFailure.isEmpty())
        std::printf("a copy failed: %s\n", qPrintable(copyFailure));
    return 0;
}
