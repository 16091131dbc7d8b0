// Times the program's main operations on a large generated database, each next to the same SQL
// run directly through the sqlite3 API on the same file, and prints the ratios and the memory
// each operation took above what the program held before it.
//
//   sitelog_bench [--db PATH] [--years N] [--sites M] [--runs R]
//
// The database is made once with the sample-data generator (as `sitelog --demo-db` makes it) and
// kept at PATH for later runs.

#include "common/grid_routines.h"
#include "common/number_text.h"
#include "common/prompter.h"
#include "common/str_col_grid.h"
#include "db/background_connection.h"
#include "db/data_module.h"
#include "db/db.h"
#include "db/demo_data.h"
#include "projects/project_store.h"
#include "reports/detail_families.h"
#include "reports/detail_grid_store.h"
#include "reports/detail_row_store.h"
#include "reports/report_fingerprint.h"
#include "reports/report_save_store.h"
#include "reports/report_store.h"
#include "spreadsheet/duplicate_store.h"
#include "spreadsheet/duplicate_windows.h"

#include <sqlcipher/sqlite3.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString Password = QStringLiteral("KTB7390");

// ---- memory: resident set now, and its peak since the last reset (Linux /proc)

long long procStatusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct Measure {
    double ms = 0;          // fastest of the runs
    double peakMiB = 0;     // peak resident memory above the resident memory before, worst run
};

Measure measure(int runs, const std::function<void()> &work)
{
    Measure m;
    m.ms = 1e300;
    for (int i = 0; i < runs; ++i) {
        resetPeak();
        const long long before = procStatusKiB("VmRSS");
        QElapsedTimer t;
        t.start();
        work();
        m.ms = std::min(m.ms, t.nsecsElapsed() / 1e6);
        const long long peak = procStatusKiB("VmHWM");
        m.peakMiB = std::max(m.peakMiB, (peak - before) / 1024.0);
    }
    return m;
}

// ---- the same statements straight through the sqlite3 API

class Bare {
public:
    explicit Bare(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail("open");
        const QByteArray key = Password.toUtf8();
        sqlite3_key(m_db, key.constData(), int(key.size()));
        exec("PRAGMA cipher_page_size = 4096");
        exec("SELECT count(*) FROM sqlite_master");
    }
    ~Bare() { sqlite3_close_v2(m_db); }

    void exec(const char *sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, message ? message : "");
            sqlite3_free(message);
            std::exit(1);
        }
    }

    // Runs `sql` with text parameters (numbers as given), reads every column of every row as a
    // client would, and returns the number of rows.
    long long rows(const QString &sql, const QVariantList &params = {})
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray s = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, s.constData(), int(s.size()), &st, nullptr) != SQLITE_OK)
            fail(s.constData());
        bind(st, params);
        long long n = 0, bytes = 0;
        const int cols = sqlite3_column_count(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < cols; ++c) {
                sqlite3_column_text(st, c);
                bytes += sqlite3_column_bytes(st, c);
            }
            ++n;
        }
        if (rc != SQLITE_DONE)
            fail(s.constData());
        sqlite3_finalize(st);
        return n + (bytes < 0 ? 1 : 0);
    }

    // Runs `sql` and reads the columns of its first row only, as an existence check does.
    bool first(const QString &sql, const QVariantList &params)
    {
        sqlite3_stmt *st = prepare(sql);
        bind(st, params);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                sqlite3_column_text(st, c);
        else if (rc != SQLITE_DONE)
            fail(qPrintable(sql));
        sqlite3_finalize(st);
        return rc == SQLITE_ROW;
    }

    sqlite3_stmt *prepare(const QString &sql)
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray s = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, s.constData(), int(s.size()), &st, nullptr) != SQLITE_OK)
            fail(s.constData());
        return st;
    }

    // Binds values as the program stores them: numbers as numbers, dates "yyyy-MM-dd", times
    // "HH:mm", an invalid date or time as NULL, everything else as text.
    static void bind(sqlite3_stmt *st, const QVariantList &params)
    {
        for (int i = 0; i < params.size(); ++i) {
            const QVariant &v = params[i];
            QByteArray t;
            switch (v.metaType().id()) {
            case QMetaType::Double:
                sqlite3_bind_double(st, i + 1, v.toDouble());
                continue;
            case QMetaType::Int:
            case QMetaType::LongLong:
                sqlite3_bind_int64(st, i + 1, v.toLongLong());
                continue;
            case QMetaType::QDate:
                if (!v.toDate().isValid()) {
                    sqlite3_bind_null(st, i + 1);
                    continue;
                }
                t = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
                break;
            case QMetaType::QTime:
                if (!v.toTime().isValid()) {
                    sqlite3_bind_null(st, i + 1);
                    continue;
                }
                t = v.toTime().toString(QStringLiteral("HH:mm")).toUtf8();
                break;
            default:
                t = v.toString().toUtf8();
            }
            sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
    }

    // Runs one statement that returns no rows on a statement prepared before.
    void step(sqlite3_stmt *st, const QVariantList &params)
    {
        bind(st, params);
        if (sqlite3_step(st) != SQLITE_DONE)
            fail(sqlite3_sql(st));
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }

    sqlite3 *handle() const { return m_db; }

private:
    [[noreturn]] void fail(const char *what)
    {
        std::fprintf(stderr, "bare SQL failed (%s): %s\n", what, sqlite3_errmsg(m_db));
        std::exit(1);
    }
    sqlite3 *m_db = nullptr;
};

class SilentPrompter : public Prompter {
public:
    void information(const QString &) override {}
    bool question(const QString &, const QString &) override { return false; }
    void error(const QString &text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
};

// ---- output

struct Line {
    QString name;
    Measure ours;
    double bareMs = -1;  // -1: no bare counterpart
    QString note;
};

void printTable(const std::vector<Line> &lines, long long startKiB)
{
    QTextStream out(stdout);
    out << "\n" << QStringLiteral("| operation | ours (ms) | bare SQL (ms) | ratio | peak memory above before (MiB) | note |\n");
    out << "|---|---:|---:|---:|---:|---|\n";
    for (const Line &l : lines) {
        out << "| " << l.name << " | " << QString::number(l.ours.ms, 'f', 1) << " | "
            << (l.bareMs < 0 ? QStringLiteral("–") : QString::number(l.bareMs, 'f', 1)) << " | "
            << (l.bareMs <= 0 ? QStringLiteral("–") : QString::number(l.ours.ms / l.bareMs, 'f', 2) + QStringLiteral("×"))
            << " | " << QString::number(l.ours.peakMiB, 'f', 1) << " | " << l.note << " |\n";
    }
    out << "\nresident memory after opening the database: " << QString::number(startKiB / 1024.0, 'f', 1) << " MiB\n";
}

}  // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    auto option = [&](const QString &name, const QString &fallback) {
        const int i = int(args.indexOf(name));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    DemoOptions demo;
    demo.years = option(QStringLiteral("--years"), QStringLiteral("8")).toInt();
    demo.sites = option(QStringLiteral("--sites"), QStringLiteral("60")).toInt();
    demo.lastDay = QDate(2026, 6, 30);  // fixed, so the cached database and the periods stay the same
    const int runs = std::max(1, option(QStringLiteral("--runs"), QStringLiteral("3")).toInt());
    const QString path = option(QStringLiteral("--db"), QStringLiteral("demo-%1y-%2s.db").arg(demo.years).arg(demo.sites));
    const DbSettings settings{QFileInfo(path).absoluteFilePath(), Password};

    if (!QFileInfo::exists(settings.path)) {
        std::fprintf(stderr, "making the sample database (%d years, %d sites) at %s ...\n", demo.years, demo.sites,
                     qPrintable(settings.path));
        QElapsedTimer t;
        t.start();
        const DemoSummary s = createDemoDatabase(settings, demo);
        std::fprintf(stderr, "  %d projects, %d reports, %d + %d labour rows in %.1f s\n", s.projects, s.reports,
                     s.ownLabour, s.subcontracted, t.elapsed() / 1000.0);
    }

    DataModule module(settings);
    module.open();
    const QSqlDatabase db = module.db();
    Bare bare(settings.path);
    const long long startKiB = procStatusKiB("VmRSS");
    std::vector<Line> lines;

    auto scalarText = [&](const char *sql) {
        QSqlQuery q = runQuery(db, QString::fromLatin1(sql));
        return q.next() ? q.value(0).toString() : QString();
    };
    std::fprintf(stderr, "database: %s (%s reports, %s labour rows, %.0f MB)\n", qPrintable(settings.path),
                 qPrintable(scalarText("SELECT count(*) FROM T_ConstructionSitelog")),
                 qPrintable(scalarText("SELECT (SELECT count(*) FROM T_MrkLaborer) + (SELECT count(*) FROM T_OutsourcingLaborer)")),
                 QFileInfo(settings.path).size() / 1e6);

    // Project list (all projects, finished ones too).
    {
        int n = 0;
        Line l{QStringLiteral("project list (all)"), measure(runs, [&] { n = int(HyoushiShow(db, true).size()); }), -1, {}};
        l.bareMs = measure(runs, [&] {
                       bare.rows(QStringLiteral("SELECT ExecutionManagementNumber,TargetEquipmentName,ClientName,"
                                                "ConstructionSubject,DeliveryDestination,Start,\"End\",Biko,KojiEnd,"
                                                "FieldAgent,CompanyName FROM T_ConstructionInformation "
                                                "WHERE ((KojiEnd=0) OR (KojiEnd=1)) ORDER BY ExecutionManagementNumber"));
                   }).ms;
        l.note = QStringLiteral("%1 projects").arg(n);
        lines.push_back(l);
    }

    // The report list of the project with the most reports.
    {
        const QString project = scalarText("SELECT ExecutionManagementNumber FROM T_ConstructionSitelog "
                                           "GROUP BY ExecutionManagementNumber ORDER BY count(*) DESC LIMIT 1");
        int n = 0;
        Line l{QStringLiteral("report list of one project"),
               measure(runs, [&] { n = int(selectReports(db, project, SortByDate).size()); }), -1, {}};
        l.bareMs = measure(runs, [&] {
                       bare.rows(QStringLiteral("SELECT %1 FROM T_ConstructionSitelog WHERE ExecutionManagementNumber = ? "
                                                "ORDER BY WorkingDate DESC, Kousyu DESC, NikkeiID")
                                     .arg(reportListColumns().join(QStringLiteral(", "))),
                                 {project});
                   }).ms;
        l.note = QStringLiteral("%1: %2 reports").arg(project).arg(n);
        lines.push_back(l);
    }

    // Loading and saving one report with 30 own-company labour rows, as the editor does: the
    // report's digest (to see at the save whether someone else changed it), the header, then per
    // detail family whether the report has rows there and, if so, its rows of the report's
    // project; the save compares the digest, rewrites the header and every family in one
    // transaction and takes the new digest. The
    // newest report with own-company labour gets 30 such rows for the run (through the store) and
    // its own rows back at the end. Each timing is the mean of `repeat` loads or saves.
    {
        const int id = scalarText("SELECT max(NikkeiID) FROM T_MrkLaborer").toInt();
        const std::optional<Report> header = readReport(db, id);
        if (!header) {
            std::fprintf(stderr, "report %d not found\n", id);
            return 1;
        }
        const QString project = header->ExecutionManagementNumber;
        QVector<DetailRows> original;
        for (const DetailTable &t : detailTables())
            original.push_back({t.family, selectDetailRows(db, t.family, id)});

        // 30 own-company rows in the form of the report's first one, with the names of the
        // project's workers.
        QVector<DetailRows> thirty = original;
        {
            const DetailTable &t = detailTable(DetailFamily::Mrk);
            const int laborer = int(t.columns.indexOf(QStringLiteral("Laborer")));
            QSqlQuery q = runQuery(db, QStringLiteral("SELECT DISTINCT Laborer FROM T_MrkLaborer "
                                                      "WHERE ExecutionManagementNumber = ? LIMIT 30"),
                                   {project});
            QStringList names;
            while (q.next())
                names << q.value(0).toString();
            for (int i = int(names.size()); i < 30; ++i)
                names << QStringLiteral("作業員%1").arg(i + 1);
            const QStringList model = original[0].rows.value(0);
            thirty[0].rows.clear();
            for (int i = 0; i < 30; ++i) {
                QStringList row = model;
                row[laborer] = names[i];
                thirty[0].rows << row;
            }
        }
        QByteArray digest = saveReport(db, *header, thirty);

        const int repeat = 20;
        int detailRows = 0;
        auto loadOurs = [&] {
            digest = reportFingerprint(db, id);
            const std::optional<Report> r = readReport(db, id);
            detailRows = 0;
            for (const DetailTable &t : detailTables())
                if (detailRowsExist(db, t.family, id))
                    detailRows += int(selectDetailRows(db, t.family, id, r->ExecutionManagementNumber).size());
        };
        const QString headerSql = QStringLiteral("SELECT %1 FROM T_ConstructionSitelog WHERE NikkeiID = ?")
                                      .arg(reportListColumns().join(QStringLiteral(", ")));
        auto existsSql = [](const DetailTable &t) {
            return QStringLiteral("SELECT %1 FROM %2 WHERE NikkeiID = ?").arg(t.columns.join(QStringLiteral(", ")), t.table);
        };
        // The digest's statements: the whole header row and every family's rows in a fixed order.
        auto digestBare = [&] {
            bare.rows(QStringLiteral("SELECT * FROM T_ConstructionSitelog WHERE NikkeiID = ?"), {id});
            for (const DetailTable &t : detailTables()) {
                const QString columns = t.columns.join(QStringLiteral(", "));
                bare.rows(QStringLiteral("SELECT %1 FROM %2 WHERE NikkeiID = ? ORDER BY RomuId, %1").arg(columns, t.table), {id});
            }
        };
        auto loadBare = [&] {
            digestBare();
            bare.rows(headerSql, {id});
            for (const DetailTable &t : detailTables())
                if (bare.first(existsSql(t), {id}))
                    bare.rows(existsSql(t) + QStringLiteral(" AND ExecutionManagementNumber = ? ORDER BY RomuId"), {id, project});
        };
        auto perOne = [&](Measure m) {
            m.ms /= repeat;
            return m;
        };
        Line load{QStringLiteral("report with 30 labour rows: load"),
                  perOne(measure(runs, [&] { for (int i = 0; i < repeat; ++i) loadOurs(); })), -1, {}};
        load.bareMs = perOne(measure(runs, [&] { for (int i = 0; i < repeat; ++i) loadBare(); })).ms;
        load.note = QStringLiteral("report %1: header and %2 detail rows, mean of %3").arg(id).arg(detailRows).arg(repeat);
        lines.push_back(load);

        // The bare save: the same statements, each prepared once, the values already typed.
        QVector<QVariantList> typedRows[4];
        for (int f = 0; f < 4; ++f) {
            const DetailTable &t = detailTables().at(f);
            for (const QStringList &cells : thirty[f].rows) {
                QVariantList values;
                for (int c = 0; c < t.columnCount(); ++c) {
                    switch (t.gridColumns.at(c).kind) {
                    case DetailColumnKind::ReportId:
                        values << id;
                        break;
                    case DetailColumnKind::ProjectNumber:
                        values << project;
                        break;
                    case DetailColumnKind::ReportDate:
                        values << header->WorkingDate;
                        break;
                    case DetailColumnKind::RowNumber:
                        values << int(typedRows[f].size() + 1);
                        break;
                    case DetailColumnKind::Hours:
                        values << t.storedHours(VarToExtended(cells.value(c)));
                        break;
                    case DetailColumnKind::Time:
                        values << timeOfCell(cells.value(c));
                        break;
                    case DetailColumnKind::Text:
                        values << cells.value(c);
                        break;
                    }
                }
                typedRows[f] << values;
            }
        }
        QStringList assignments;
        for (const QString &c : reportListColumns().mid(1))
            assignments << c + QStringLiteral(" = ?");
        QVariantList headerValues = reportToRow(*header).mid(1);
        headerValues << id;
        auto saveBare = [&](const char *begin, const char *end) {
            bare.exec(begin);
            digestBare();
            sqlite3_stmt *update = bare.prepare(
                QStringLiteral("UPDATE T_ConstructionSitelog SET %1 WHERE NikkeiID = ?").arg(assignments.join(QStringLiteral(", "))));
            bare.step(update, headerValues);
            sqlite3_finalize(update);
            for (int f = 0; f < 4; ++f) {
                const DetailTable &t = detailTables().at(f);
                if (bare.first(existsSql(t), {id})) {
                    sqlite3_stmt *del = bare.prepare(QStringLiteral("DELETE FROM %1 WHERE NikkeiID = ?").arg(t.table));
                    bare.step(del, {id});
                    sqlite3_finalize(del);
                }
                if (typedRows[f].isEmpty())
                    continue;
                QStringList marks;
                for (int c = 0; c < t.columnCount(); ++c)
                    marks << QStringLiteral("?");
                sqlite3_stmt *insert = bare.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                        .arg(t.table, t.columns.join(QStringLiteral(", ")),
                                                             marks.join(QStringLiteral(", "))));
                for (const QVariantList &values : typedRows[f])
                    bare.step(insert, values);
                sqlite3_finalize(insert);
            }
            digestBare();
            bare.exec(end);
        };
        Line save{QStringLiteral("report with 30 labour rows: save"),
                  perOne(measure(runs, [&] { for (int i = 0; i < repeat; ++i) digest = saveReport(db, *header, thirty, digest); })), -1, {}};
        save.bareMs = perOne(measure(runs, [&] { for (int i = 0; i < repeat; ++i) saveBare("BEGIN", "COMMIT"); })).ms;
        save.note = QStringLiteral("header and every family rewritten in one transaction, committed; mean of %1").arg(repeat);
        lines.push_back(save);

        // The same saves inside a transaction that is rolled back: the statements alone, without
        // the commit's wait for the disk (the save's guard becomes a savepoint).
        Line statements{QStringLiteral("report with 30 labour rows: save, statements only"), {}, -1, {}};
        {
            Transaction outer(db);
            statements.ours = perOne(measure(runs, [&] { for (int i = 0; i < repeat; ++i) digest = saveReport(db, *header, thirty, digest); }));
        }
        bare.exec("BEGIN");
        statements.bareMs = perOne(measure(runs, [&] { for (int i = 0; i < repeat; ++i) saveBare("SAVEPOINT save", "RELEASE save"); })).ms;
        bare.exec("ROLLBACK");
        statements.note = QStringLiteral("inside a transaction rolled back afterwards; mean of %1").arg(repeat);
        lines.push_back(statements);

        saveReport(db, *header, original);
    }

    // The duplicate check: through the store, next to its two statements run bare.
    const QString ownSql = QStringLiteral(
        "SELECT m.WorkingDate, m.ExecutionManagementNumber, m.Laborer, m.NormalTime, g.NSUM "
        "FROM (SELECT WorkingDate, Laborer, SUM(NormalTime) AS NSUM FROM T_MrkLaborer "
        "WHERE WorkingDate BETWEEN ? AND ? GROUP BY WorkingDate, Laborer HAVING SUM(NormalTime) > CAST(? AS DOUBLE PRECISION)) g "
        "JOIN T_MrkLaborer m ON m.WorkingDate = g.WorkingDate AND m.Laborer = g.Laborer "
        "ORDER BY m.Laborer, m.WorkingDate, m.NikkeiID, m.RomuId");
    const QString subSql = QStringLiteral(
        "SELECT m.WorkingDate, m.ExecutionManagementNumber, m.VendorName, m.Laborer, m.NormalTime, g.NSUM "
        "FROM (SELECT WorkingDate, VendorName, Laborer, SUM(NormalTime) AS NSUM FROM T_OutsourcingLaborer "
        "WHERE WorkingDate BETWEEN ? AND ? GROUP BY WorkingDate, VendorName, Laborer HAVING SUM(NormalTime) > CAST(? AS DOUBLE PRECISION)) g "
        "JOIN T_OutsourcingLaborer m ON m.WorkingDate = g.WorkingDate AND m.VendorName = g.VendorName "
        "AND m.Laborer = g.Laborer ORDER BY m.VendorName, m.Laborer, m.WorkingDate, m.NikkeiID, m.RomuId");
    struct Period {
        QString name;
        QDate start, end;
    };
    const Period periods[] = {{QStringLiteral("a month"), QDate(2026, 5, 1), QDate(2026, 5, 31)},
                              {QStringLiteral("a year"), QDate(2025, 7, 1), QDate(2026, 6, 30)}};
    SilentPrompter prompter;
    // As the period window does: the searches' worker connection is opened before the search.
    BackgroundConnection background(db);
    for (const Period &p : periods) {
        size_t n = 0;
        Line l{QStringLiteral("duplicate check, %1 (store)").arg(p.name),
               measure(runs, [&] { n = findDuplicateLabour(db, p.start, p.end).size(); }), -1, {}};
        l.bareMs = measure(runs, [&] {
                       bare.rows(ownSql, {p.start, p.end, 8.5});
                       bare.rows(subSql, {p.start, p.end, 8.5});
                   }).ms;
        l.note = QStringLiteral("%1 entries").arg(n);
        lines.push_back(l);

        // The window's search: on the worker thread with its own connection, then the grid filled
        // and its columns fitted. The windows are made before the clock starts.
        for (const bool accessible : {false, true}) {
            QAccessible::setActive(accessible);
            std::vector<std::unique_ptr<TF_RepetitionData>> windows;
            for (int i = 0; i < runs; ++i)
                windows.push_back(std::make_unique<TF_RepetitionData>(db, prompter, p.start, p.end, nullptr, &background));
            size_t next = 0;
            Line w{QStringLiteral("duplicate check, %1 (window%2)").arg(p.name, accessible ? QStringLiteral(", accessibility on") : QString()),
                   measure(runs, [&] { windows[next++]->FormShow(); }),
                   lines.back().bareMs, {}};
            w.note = accessible && !QAccessible::isActive()
                         ? QStringLiteral("accessibility could not be switched on on this platform")
                         : QStringLiteral("worker thread, list filled and fitted");
            lines.push_back(w);
            QAccessible::setActive(false);
        }
    }

    // Filling 100,000 rows into the grid at once, with the columns fitted to them.
    {
        QVector<QStringList> rows;
        rows.reserve(100000);
        for (int i = 0; i < 100000; ++i)
            rows.append({QDate(2025, 1, 1).addDays(i % 365).toString(QStringLiteral("yyyy/MM/dd")),
                         QStringLiteral("K2025-%1").arg(i % 400, 4, 10, QLatin1Char('0')), QStringLiteral("自社"),
                         QStringLiteral("作業員%1").arg(i % 700), QString::number(4 + i % 6)});
        for (const bool accessible : {false, true}) {
            QAccessible::setActive(accessible);
            Line l{QStringLiteral("grid: 100,000 rows at once%1").arg(accessible ? QStringLiteral(", accessibility on") : QString()),
                   measure(runs, [&] {
                       TStrColGrid grid;
                       grid.setColCount(5);
                       grid.resize(1200, 800);
                       grid.show();
                       grid.setRows(1, rows);
                       grid.setCurrentCell(0, grid.rowCount() - 1);
                       AutoSizeColumnSG(&grid, 100);
                       QCoreApplication::processEvents();
                   }),
                   -1, QStringLiteral("fill, current cell, column fitting, one paint")};
            lines.push_back(l);
            QAccessible::setActive(false);
        }
    }

    // What the day-and-worker indexes cost a project deletion and a report's labour rewrite: the
    // same statements with these indexes and with the former ones by day alone, rolled back.
    {
        const QString project = scalarText("SELECT ExecutionManagementNumber FROM T_ConstructionSitelog "
                                           "GROUP BY ExecutionManagementNumber ORDER BY count(*) DESC LIMIT 1 OFFSET 5");
        const QString report = scalarText("SELECT max(NikkeiID) FROM T_ConstructionSitelog");
        const QByteArray projectUtf8 = project.toUtf8();
        auto deleteProject = [&] {
            for (const char *table : {"T_ConstructionSitelog", "T_MrkLaborer", "T_OutsourcingLaborer",
                                      "T_ExistsQualificationPerson", "T_UsingHeavyMachinery"}) {
                sqlite3_stmt *st = nullptr;
                const QByteArray sql = QByteArray("DELETE FROM ") + table + " WHERE ExecutionManagementNumber = ?";
                sqlite3_prepare_v2(bare.handle(), sql.constData(), -1, &st, nullptr);
                sqlite3_bind_text(st, 1, projectUtf8.constData(), int(projectUtf8.size()), SQLITE_TRANSIENT);
                sqlite3_step(st);
                sqlite3_finalize(st);
            }
        };
        auto rewriteLabour = [&] {
            sqlite3_stmt *del = nullptr, *ins = nullptr;
            sqlite3_prepare_v2(bare.handle(), "DELETE FROM T_MrkLaborer WHERE NikkeiID = ?", -1, &del, nullptr);
            sqlite3_bind_int64(del, 1, report.toLongLong());
            sqlite3_step(del);
            sqlite3_finalize(del);
            sqlite3_prepare_v2(bare.handle(),
                               "INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, LaborType, "
                               "Laborer, RomuId, NormalTime, OverTime, ShinyaTime, StartTime, EndTime) "
                               "VALUES (?, 'K', '2026-06-30', '普通作業員', ?, ?, 8, 0, 0, '08:00', '17:00')",
                               -1, &ins, nullptr);
            for (int i = 1; i <= 30; ++i) {
                const QByteArray name = QStringLiteral("作業員%1").arg(i).toUtf8();
                sqlite3_bind_int64(ins, 1, report.toLongLong());
                sqlite3_bind_text(ins, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(ins, 3, i);
                sqlite3_step(ins);
                sqlite3_reset(ins);
            }
            sqlite3_finalize(ins);
        };
        // Each timed step runs in a savepoint that is rolled back, inside one outer transaction
        // that is rolled back at the end: the file is left as it was.
        auto timed = [&](const std::function<void()> &step) {
            return measure(runs, [&] {
                bare.exec("SAVEPOINT step");
                step();
                bare.exec("ROLLBACK TO step");
                bare.exec("RELEASE step");
            });
        };
        bare.exec("BEGIN");
        const Measure delNow = timed(deleteProject), saveNow = timed(rewriteLabour);
        bare.exec("DROP INDEX IX_Mrk_Date_Laborer");
        bare.exec("DROP INDEX IX_Outsourcing_Date_Worker");
        bare.exec("CREATE INDEX IX_Mrk_Date ON T_MrkLaborer (WorkingDate)");
        bare.exec("CREATE INDEX IX_Outsourcing_Date ON T_OutsourcingLaborer (WorkingDate)");
        const Measure delBefore = timed(deleteProject), saveBefore = timed(rewriteLabour);
        bare.exec("ROLLBACK");
        lines.push_back({QStringLiteral("project deletion, indexes by day and worker"), delNow, delBefore.ms,
                         QStringLiteral("%1, bare SQL; the 'bare' column: with the former indexes by day alone").arg(project)});
        lines.push_back({QStringLiteral("30 labour rows rewritten, indexes by day and worker"), saveNow, saveBefore.ms,
                         QStringLiteral("bare SQL; the 'bare' column: with the former indexes by day alone")});
    }

    printTable(lines, startKiB);
    return 0;
}
