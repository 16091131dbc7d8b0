// Times the program's operations on large generated databases, each next to the same statements
// run bare (through the sqlite3 API on the same file, or libpq on the same server database), and
// prints the medians and the memory each operation took above what the program held before it.
//
//   sitelog_bench [--sizes 1x8,8x60,16x120] [--runs R] [--dir DIR] [--server postgresql://...]
//                 [--only 前日,duplicate] [--delay-ms MS [--delayed-address HOST:PORT]]
//
// A size is years x sites of the sample-data generator (as `sitelog --demo-db` makes them); each
// database is made once in DIR and kept for later runs. With --server, each size is also copied
// once into a database of its own on that server (sitelog_bench_<years>y_<sites>s, created through
// the given database) and timed there. With --only, just the operations whose names contain one
// of the given parts are timed. With --delay-ms as well as --server, the editor's operations (with
// --only, the operations it names) are timed once more with that much added to every round trip
// to the server. Every operation's row also gives the statements one more run sent the engine:
// counted, not timed.

#include "app/startup.h"
#include "common/prompter.h"
#include "db/daily_backup_task.h"
#include "db/background_connection.h"
#include "db/backup.h"
#include "db/data_module.h"
#include "db/database_copy.h"
#include "db/db.h"
#include "app/demo_data.h"
#include "printing/daily_report_printout.h"
#include "summaries/summary_store.h"
#include "projects/main_window.h"
#include "projects/project_store.h"
#include "reports/detail_families.h"
#include "reports/detail_grid_store.h"
#include "reports/detail_row_store.h"
#include "reports/report_editor.h"
#include "reports/report_fingerprint.h"
#include "reports/report_list.h"
#include "reports/report_save_store.h"
#include "reports/report_store.h"
#include "spreadsheet/attendance_store.h"
#include "labour_check/duplicate_store.h"
#include "labour_check/duplicate_windows.h"
#include "reports/weather_icons.h"
#include "delay_relay.h"

#include <libpq-fe.h>
#include <sqlcipher/sqlite3.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <thread>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString Password = QStringLiteral("KTB7390");
const QDate LastDay(2026, 6, 30);  // fixed, so the kept databases and the periods stay the same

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
    double ms = 0;       // median of the runs
    double peakMiB = 0;  // peak resident memory above the resident memory before, worst run
};

Measure measure(int runs, const std::function<void()> &work)
{
    Measure m;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        resetPeak();
        const long long before = procStatusKiB("VmRSS");
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e6);
        m.peakMiB = std::max(m.peakMiB, (procStatusKiB("VmHWM") - before) / 1024.0);
    }
    std::sort(times.begin(), times.end());
    m.ms =
        times.size() % 2 ? times[times.size() / 2] : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    return m;
}

// ---- the statements an operation runs, caught as it runs them, and run again bare

struct Statement {
    QString sql;
    QVariantList values;
};

std::vector<Statement> statementsOf(const std::function<void()> &work)
{
    std::vector<Statement> caught;
    watchStatements([&caught](const QString &sql, const QVariantList &values) {
        caught.push_back({sql, values});
    });
    work();
    watchStatements(nullptr);
    return caught;
}

// A value as the program stores it, in text form: dates yyyy-MM-dd, times HH:mm; null as such.
std::optional<QByteArray> storedText(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        if (!v.toDate().isValid())
            return std::nullopt;
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    case QMetaType::QTime:
        if (!v.toTime().isValid())
            return std::nullopt;
        return v.toTime().toString(QStringLiteral("HH:mm")).toUtf8();
    default:
        if (!v.isValid() || v.isNull())
            return std::nullopt;
        return v.toString().toUtf8();
    }
}

class BareEngine {
public:
    virtual ~BareEngine() = default;
    // Runs the statements one after another, reading every column of every row as a client
    // would; `transaction` wraps them in one that is committed.
    virtual void replay(const std::vector<Statement> &statements, bool transaction) = 0;
};

class BareFile : public BareEngine {
public:
    explicit BareFile(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail("open");
        const QByteArray key = Password.toUtf8();
        sqlite3_key(db_, key.constData(), int(key.size()));
        exec("PRAGMA cipher_page_size = 4096");
        exec("SELECT count(*) FROM sqlite_master");
    }
    ~BareFile() override { sqlite3_close_v2(db_); }

    void replay(const std::vector<Statement> &statements, bool transaction) override
    {
        if (transaction)
            exec("BEGIN");
        for (const Statement &s : statements) {
            sqlite3_stmt *st = nullptr;
            const QByteArray sql = s.sql.toUtf8();
            if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
                fail(sql.constData());
            for (int i = 0; i < s.values.size(); ++i) {
                const QVariant &v = s.values[i];
                const int id = v.metaType().id();
                if (id == QMetaType::Double)
                    sqlite3_bind_double(st, i + 1, v.toDouble());
                else if (id == QMetaType::Int || id == QMetaType::LongLong)
                    sqlite3_bind_int64(st, i + 1, v.toLongLong());
                else if (const auto t = storedText(v))
                    sqlite3_bind_text(st, i + 1, t->constData(), int(t->size()), SQLITE_TRANSIENT);
                else
                    sqlite3_bind_null(st, i + 1);
            }
            int rc;
            const int cols = sqlite3_column_count(st);
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                for (int c = 0; c < cols; ++c)
                    sqlite3_column_text(st, c);
            if (rc != SQLITE_DONE)
                fail(sql.constData());
            sqlite3_finalize(st);
        }
        if (transaction)
            exec("COMMIT");
    }

private:
    void exec(const char *sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
    [[noreturn]] void fail(const char *what)
    {
        std::fprintf(stderr, "bare SQL failed (%s): %s\n", what, sqlite3_errmsg(db_));
        std::exit(1);
    }
    sqlite3 *db_ = nullptr;
};

class BareServer : public BareEngine {
public:
    explicit BareServer(const DbSettings &s)
    {
        QStringList parts{QStringLiteral("dbname='%1'").arg(s.databaseName)};
        if (!s.host.isEmpty())
            parts << QStringLiteral("host='%1'").arg(s.host);
        if (s.port > 0)
            parts << QStringLiteral("port=%1").arg(s.port);
        if (!s.user.isEmpty())
            parts << QStringLiteral("user='%1'").arg(s.user);
        for (const QString &option : s.connectOptions.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            parts << option;
        conn_ = PQconnectdb(parts.join(QLatin1Char(' ')).toUtf8().constData());
        if (PQstatus(conn_) != CONNECTION_OK)
            fail("connect");
    }
    ~BareServer() override { PQfinish(conn_); }

    void replay(const std::vector<Statement> &statements, bool transaction) override
    {
        if (transaction)
            command("BEGIN");
        for (const Statement &s : statements) {
            QString sql;
            int n = 0;
            for (const QChar c : s.sql)
                sql += c == QLatin1Char('?') ? QStringLiteral("$%1").arg(++n) : QString(c);
            std::vector<QByteArray> texts;
            std::vector<const char *> params;
            texts.reserve(s.values.size());
            for (const QVariant &v : s.values) {
                const auto t = storedText(v);
                texts.push_back(t.value_or(QByteArray()));
                params.push_back(t ? texts.back().constData() : nullptr);
            }
            PGresult *r = PQexecParams(conn_, sql.toUtf8().constData(), int(params.size()), nullptr,
                                       params.data(), nullptr, nullptr, 0);
            if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
                fail(qPrintable(sql));
            for (int row = 0; row < PQntuples(r); ++row)
                for (int c = 0; c < PQnfields(r); ++c)
                    PQgetvalue(r, row, c);
            PQclear(r);
        }
        if (transaction)
            command("COMMIT");
    }

private:
    void command(const char *sql)
    {
        PGresult *r = PQexec(conn_, sql);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            fail(sql);
        PQclear(r);
    }
    [[noreturn]] void fail(const char *what)
    {
        std::fprintf(stderr, "bare SQL failed (%s): %s\n", what, PQerrorMessage(conn_));
        std::exit(1);
    }
    PGconn *conn_ = nullptr;
};

class SilentPrompter : public Prompter {
public:
    void information(const QString &) override {}
    bool question(const QString &, const QString &) override { return false; }
    // The editor's caution (a worker booked over a day elsewhere): saved anyway, as a user who read it.
    bool cautionQuestion(const QString &, const QString &, const QString &) override { return true; }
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
    std::optional<StatementCounts> counts;  // what one more run sent the engine (counted, not timed)
};

QString countsText(const std::optional<StatementCounts> &c)
{
    if (!c)
        return QStringLiteral("–");
    return QStringLiteral("%1 = %2 + %3 + %4 + %5")
        .arg(c->roundTrips())
        .arg(c->run)
        .arg(c->prepared)
        .arg(c->released)
        .arg(c->transactions);
}

void printTable(const QString &title, const std::vector<Line> &lines)
{
    QTextStream out(stdout);
    out << "\n### " << title << "\n\n";
    out << "| operation | ours (ms) | bare SQL (ms) | ratio | peak memory above before (MiB) | statements: all = "
           "run + "
           "prepared + released + begin/commit | note |\n";
    out << "|---|---:|---:|---:|---:|---:|---|\n";
    for (const Line &l : lines) {
        out << "| " << l.name << " | " << QString::number(l.ours.ms, 'f', 1) << " | "
            << (l.bareMs < 0 ? QStringLiteral("–") : QString::number(l.bareMs, 'f', 1)) << " | "
            << (l.bareMs <= 0 ? QStringLiteral("–")
                              : QString::number(l.ours.ms / l.bareMs, 'f', 2) + QStringLiteral("×"))
            << " | " << QString::number(l.ours.peakMiB, 'f', 1) << " | " << countsText(l.counts) << " | " << l.note
            << " |\n";
    }
    out.flush();
}

// ---- one database, its operations

// The operations to time (--only): all when empty, else those whose names contain one of the parts.
QStringList onlyParts;
bool wanted(const QString &name)
{
    if (onlyParts.isEmpty())
        return true;
    for (const QString &part : onlyParts)
        if (name.contains(part, Qt::CaseInsensitive))
            return true;
    return false;
}

class Bench {
public:
    Bench(const QSqlDatabase &db, BareEngine &bare, int runs) : db_(db), bare_(bare), runs_(runs) {}

    // Times `work` and the same statements bare (caught during one more run, not timed).
    void op(const QString &name, const std::function<void()> &work, const QString &note, bool transaction = false)
    {
        if (!wanted(name))
            return;
        std::fprintf(stderr, "  %s ...\n", qPrintable(name));
        const std::vector<Statement> statements = statementsOf(work);
        Line l{name, measure(runs_, work), -1, note, std::nullopt};
        l.bareMs = measure(runs_, [&] { bare_.replay(statements, transaction); }).ms;
        // Counted on a connection that has run it before, as an office PC's has.
        const StatementCounts before = statementCounts(db_);
        work();
        l.counts = statementCounts(db_) - before;
        lines_.push_back(l);
    }
    void add(const Line &l)
    {
        if (wanted(l.name))
            lines_.push_back(l);
    }
    const std::vector<Line> &lines() const { return lines_; }
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery q = runQuery(db_, sql, values);
        return q.next() ? q.value(0) : QVariant();
    }

private:
    QSqlDatabase db_;
    BareEngine &bare_;
    int runs_;
    std::vector<Line> lines_;
};

// With `editorOnly`, only the editor's operations (opening a report, 前日・翌日, 登　録).
void runOperations(Bench &b, const QSqlDatabase &db, int runs, bool editorOnly = false)
{
    SilentPrompter prompter;
    // The largest project (most reports), its newest report with own-company labour, the one before.
    const QString project =
        b.scalar(QStringLiteral("SELECT ExecutionManagementNumber FROM T_ConstructionSitelog "
                                "GROUP BY ExecutionManagementNumber ORDER BY count(*) DESC, 1 LIMIT 1"))
            .toString();
    const int id =
        b.scalar(QStringLiteral("SELECT max(NikkeiID) FROM T_MrkLaborer WHERE ExecutionManagementNumber = ?"),
                 {project})
            .toInt();
    const Report report = *readReport(db, id);
    const int previousId = b.scalar(QStringLiteral("SELECT max(NikkeiID) FROM T_ConstructionSitelog "
                                                   "WHERE ExecutionManagementNumber = ? AND WorkingDate < ?"),
                                    {project, report.WorkingDate})
                               .toInt();
    const Report previous = *readReport(db, previousId);

    int n = 0;
    if (!editorOnly) {
        b.op(
            QStringLiteral("project list (all)"), [&] { n = int(HyoushiShow(db, true).size()); },
            QStringLiteral("%1 projects").arg(HyoushiShow(db, true).size()));
        b.op(
            QStringLiteral("report list of the largest project"),
            [&] { n = int(selectReports(db, project, SortByDate).size()); },
            QStringLiteral("%1: %2 reports").arg(project).arg(selectReports(db, project, SortByDate).size()));
    }

    // The editor's load: the digest, the header, per detail list whether there are rows and
    // which, and the cumulative quantity of the work type.
    QByteArray digest;
    auto load = [&](const Report &r) {
        digest = reportFingerprint(db, r.NikkeiID);
        const std::optional<Report> header = readReport(db, r.NikkeiID);
        for (const DetailTable &t : detailTables())
            if (detailRowsExist(db, t.family, r.NikkeiID))
                selectDetailRows(db, t.family, r.NikkeiID, header->ExecutionManagementNumber);
        cumulativeQuantity(db, header->ExecutionManagementNumber, header->Kousyu, header->Syubetu,
                           header->Saibetu);
    };
    QVector<DetailRows> details;
    for (const DetailTable &t : detailTables())
        details.push_back({t.family, selectDetailRows(db, t.family, id)});
    QVector<DetailRows> previousDetails;
    for (const DetailTable &t : detailTables())
        previousDetails.push_back({t.family, selectDetailRows(db, t.family, previousId)});
    b.op(
        QStringLiteral("editor open"), [&] { load(report); },
        QStringLiteral("report %1: digest, header, %2 own-company rows, cumulative quantity")
            .arg(id)
            .arg(details[0].rows.size()));
    // 前日: the report on screen is saved quietly (unchanged), then the day before is loaded; the
    // next run goes back, so every run does the same work.
    bool back = true;
    b.op(
        QStringLiteral("前日・翌日"),
        [&] {
            const Report &from = back ? report : previous;
            const QVector<DetailRows> &rows = back ? details : previousDetails;
            saveReport(db, from, rows);
            load(back ? previous : report);
            back = !back;
        },
        QStringLiteral("a quiet save of the report on screen, then the other day's load"), true);
    b.op(
        QStringLiteral("登　録"),
        [&] {
            digest = saveReport(db, report, details, reportFingerprint(db, id)).digest;
            cumulativeQuantity(db, project, report.Kousyu, report.Syubetu, report.Saibetu);
        },
        QStringLiteral("digest compared, header and four lists rewritten, committed; cumulative quantity"), true);

    // The same through the editor window: its buttons clicked, so the window's own work (the check
    // of what is on screen, filling its controls and lists) counts too.
    if (wanted(QStringLiteral("前日・翌日 (editor window)")) || wanted(QStringLiteral("登　録 (editor window)"))) {
        QTemporaryDir icons;
        writeWeatherIcons(icons.path());
        ReportList list(db, project);
        list.NikkeiShow();
        list.records().walkTo(QStringLiteral("NikkeiID"), QString::number(id));
        TF_Nippou editor(db, prompter, list, QStringLiteral("山田建設"));
        editor.setWeatherIconFolder(icons.path());
        editor.show();
        QCoreApplication::processEvents();
        auto click = [&](const char *name) {
            editor.findChild<QPushButton *>(QString::fromLatin1(name))->click();
            QCoreApplication::processEvents();
        };
        // Back and forth between the report and its neighbour; the first click, which may meet the
        // end of the list, is not timed.
        bool back = true;
        const auto move = [&] {
            click(back ? "bt_NextDay" : "bt_PreviousDay");
            back = !back;
        };
        move();
        b.op(
            QStringLiteral("前日・翌日 (editor window)"), move,
            QStringLiteral("the button clicked, nothing changed on screen"), true);
        b.op(
            QStringLiteral("登　録 (editor window)"), [&] { click("bt_Registration"); },
            QStringLiteral("the button clicked: checks, save, commit, cumulative quantity"), true);
    }

    if (editorOnly)
        return;
    DailyReportPrintInput input{project, project, id, report.WorkingDate, report.Weather, QString()};
    b.op(
        QStringLiteral("daily report printout (its data)"), [&] { collectDailyReport(db, input); },
        QStringLiteral("%1 %2").arg(project, report.WorkingDate.toString(Qt::ISODate)));

    b.op(
        QStringLiteral("自社労務時数 by project, one year"),
        [&] { n = int(readLabourByProject(db, LastDay.addYears(-1).addDays(1), LastDay, {})->size()); },
        QStringLiteral("%1 to %2")
            .arg(LastDay.addYears(-1).addDays(1).toString(Qt::ISODate), LastDay.toString(Qt::ISODate)));
    b.op(
        QStringLiteral("自社労務時数 by worker (個人別集計), one year"),
        [&] { n = int(readLabourByPerson(db, LastDay.addYears(-1).addDays(1), LastDay, {})->workers.size()); },
        QStringLiteral("%1 to %2")
            .arg(LastDay.addYears(-1).addDays(1).toString(Qt::ISODate), LastDay.toString(Qt::ISODate)));
    b.op(
        QStringLiteral("実工数量出力 of the largest project"), [&] { readWorkTypeList(db, project, LastDay); },
        QStringLiteral("closing %1").arg(LastDay.toString(QStringLiteral("yyyy-MM"))));

    // 出面出力: the busiest month of the largest project, every name ticked, the statements the
    // tree and the sheet run: the names, the month's hours of both tables and the vendor test of
    // all blocks, then every block, day and pass looked up (the workbook itself is not written).
    if (wanted(QStringLiteral("出面出力, busiest month of the largest project (its queries)"))) {
        const QString month =
            b.scalar(
                 QStringLiteral("SELECT substr(CAST(WorkingDate AS TEXT), 1, 7) FROM T_MrkLaborer "
                                "WHERE ExecutionManagementNumber = ? GROUP BY 1 ORDER BY count(*) DESC LIMIT 1"),
                 {project})
                .toString();
        const QDate first = QDate::fromString(month + QStringLiteral("-01"), Qt::ISODate);
        const QDate last = first.addMonths(1).addDays(-1);
        int blocks = 0;
        auto fill = [&] {
            QStringList names{ownLabourCategory()};
            names << ownCompanyWorkers(db, project, first, last);
            names << subcontractedLabourCategory();
            for (const SubcontractorWorkers &vendor : subcontractorsWithWorkers(db, project, first, last)) {
                names << vendor.vendor;
                names << vendor.workers;
            }
            blocks = int(names.size());
            QList<QDate> days;
            for (QDate d = first; d <= last; d = d.addDays(1))
                days << d;
            const LabourMonth own = LabourMonth::read(db, false, project, days);
            const LabourMonth subcontracted = LabourMonth::read(db, true, project, days);
            QStringList vendorTest = names;
            vendorTest.removeAll(subcontractedLabourCategory());
            const QSet<QString> vendors = subcontractorNamesAmong(db, vendorTest);
            double sum = 0;
            for (LabourRole role :
                 {LabourRole::OwnCompanyWorker, LabourRole::Subcontractor, LabourRole::SubcontractedWorker})
                for (const QString &name : names)
                    for (const QDate &d : days) {
                        const DayHours h =
                            (role == LabourRole::OwnCompanyWorker ? own : subcontracted).hours(role, d, name);
                        sum += h.normal + h.over + h.lateNight + (vendors.contains(name) ? 1 : 0);
                    }
            n = int(sum);
        };
        fill();
        b.op(QStringLiteral("出面出力, busiest month of the largest project (its queries)"), fill,
             QStringLiteral("%1, %2 blocks × %3 days × 3 passes").arg(month).arg(blocks).arg(first.daysInMonth()));
    }

    const QDate yearStart = LastDay.addYears(-1).addDays(1);
    b.op(
        QStringLiteral("duplicate check, one year (store)"),
        [&] { n = int(findDuplicateLabour(db, yearStart, LastDay).size()); },
        QStringLiteral("%1 entries").arg(findDuplicateLabour(db, yearStart, LastDay).size()));
    if (wanted(QStringLiteral("duplicate check, one year (window)"))) {
        // The window's search: on its worker thread with its own connection, the list filled and
        // its columns fitted; the windows are made before the clock starts.
        const bool accessible = QAccessible::isActive();
        BackgroundConnection background(db);
        std::vector<std::unique_ptr<TF_RepetitionData>> windows;
        for (int i = 0; i < runs; ++i)
            windows.push_back(
                std::make_unique<TF_RepetitionData>(db, prompter, yearStart, LastDay, nullptr, &background));
        size_t next = 0;
        b.add({QStringLiteral("duplicate check, one year (window%1)")
                   .arg(accessible ? QStringLiteral(", accessibility on") : QString()),
               measure(runs, [&] { windows[next++]->FormShow(); }),
               b.lines().empty() ? -1 : b.lines().back().bareMs,
               QStringLiteral("worker thread, list filled and fitted"), std::nullopt});
    }
}

// The first start of a day: the database opened, the main window shown with its list, then the
// day's copy made beside it; timed from the start, with the memory the copy took.
void firstStartOfTheDay(std::vector<Line> &lines, const DbSettings &settings)
{
    SilentPrompter prompter;
    QDir(QFileInfo(settings.path).absoluteDir().filePath(QStringLiteral("backup"))).removeRecursively();
    resetPeak();
    const long long before = procStatusKiB("VmRSS");
    QElapsedTimer t;
    t.start();
    DataModule module(settings, QStringLiteral("first_start"));
    openDatabaseAtStartup(module, prompter);
    const double opened = t.nsecsElapsed() / 1e6;
    TF_Main window(module.db(), prompter);
    window.show();
    QCoreApplication::processEvents();
    const double shown = t.nsecsElapsed() / 1e6;
    const double shownPeak = (procStatusKiB("VmHWM") - before) / 1024.0;
    resetPeak();
    const long long beforeCopy = procStatusKiB("VmRSS");
    t.restart();
    std::unique_ptr<DailyBackupTask> task = startDailyBackup(module, prompter);
    QString failure;
    if (task) {
        QEventLoop loop;
        QObject::connect(task.get(), &DailyBackupTask::finished, &loop, [&](const QString &, const QString &f) {
            failure = f;
            loop.quit();
        });
        if (task->isRunning())
            loop.exec();
    }
    const double copied = t.nsecsElapsed() / 1e6;
    lines.push_back({QStringLiteral("first start of a day: window with its list shown"),
                     {shown, shownPeak},
                     -1,
                     QStringLiteral("the file opened in %1 ms (key derivation), then the window and its list")
                         .arg(opened, 0, 'f', 0),
                     std::nullopt});
    lines.push_back({QStringLiteral("first start of a day: the day's copy, beside the window"),
                     {copied, (procStatusKiB("VmHWM") - beforeCopy) / 1024.0},
                     -1,
                     failure.isEmpty() ? QStringLiteral("own thread and connection: copied and checked")
                                       : QStringLiteral("failed: ") + failure,
                     std::nullopt});
    QDir(QFileInfo(settings.path).absoluteDir().filePath(QStringLiteral("backup"))).removeRecursively();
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
    const int runs = std::max(1, option(QStringLiteral("--runs"), QStringLiteral("5")).toInt());
    const QString dir = option(QStringLiteral("--dir"), QStringLiteral("."));
    const QString server = option(QStringLiteral("--server"), QString());
    // With a server: the editor's operations (or those --only names) once more through a relay
    // that adds this much to every round trip (0: not).
    const int delayMs = option(QStringLiteral("--delay-ms"), QStringLiteral("0")).toInt();
    // HOST:PORT where the same server is reached through a network that adds --delay-ms itself.
    const QString delayedAddress = option(QStringLiteral("--delayed-address"), QString());
    onlyParts = option(QStringLiteral("--only"), QString()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QStringList sizes =
        option(QStringLiteral("--sizes"), QStringLiteral("1x8,8x60,16x120")).split(QLatin1Char(','));

    for (const QString &size : sizes) {
        DemoOptions demo;
        demo.years = size.section(QLatin1Char('x'), 0, 0).toInt();
        demo.sites = size.section(QLatin1Char('x'), 1, 1).toInt();
        demo.lastDay = LastDay;
        demo.qualifiedAndMachinery = true;  // measured as full as a real office's database
        if (demo.years <= 0 || demo.sites <= 0) {
            std::fprintf(stderr, "a size is years x sites, as 8x60: %s\n", qPrintable(size));
            return 2;
        }
        const DbSettings file{
            QFileInfo(QDir(dir).filePath(QStringLiteral("demo-%1y-%2s.db").arg(demo.years).arg(demo.sites)))
                .absoluteFilePath(),
            Password};
        if (!QFileInfo::exists(file.path)) {
            std::fprintf(stderr, "making the sample database (%d years, %d sites) at %s ...\n", demo.years,
                         demo.sites, qPrintable(file.path));
            QElapsedTimer t;
            t.start();
            const DemoSummary s = createDemoDatabase(file, demo);
            std::fprintf(stderr, "  %d projects, %d reports, %d + %d labour rows in %.1f s\n", s.projects,
                         s.reports, s.ownLabour, s.subcontracted, t.elapsed() / 1000.0);
        }
        QString title;
        {
            DataModule module(file, QStringLiteral("bench_file"));
            QElapsedTimer opening;
            opening.start();
            module.open();  // older files get their indexes and statistics here
            std::fprintf(stderr, "opened in %.1f s\n", opening.elapsed() / 1000.0);
            BareFile bare(file.path);
            Bench b(module.db(), bare, runs);
            title = QStringLiteral("%1 years × %2 sites: %3 projects, %4 reports, %5 labour rows, %6 MB")
                        .arg(demo.years)
                        .arg(demo.sites)
                        .arg(b.scalar(QStringLiteral("SELECT count(*) FROM T_ConstructionInformation")).toString(),
                             b.scalar(QStringLiteral("SELECT count(*) FROM T_ConstructionSitelog")).toString(),
                             b.scalar(QStringLiteral("SELECT (SELECT count(*) FROM T_MrkLaborer) + "
                                                     "(SELECT count(*) FROM T_OutsourcingLaborer)"))
                                 .toString())
                        .arg(QFileInfo(file.path).size() / 1e6, 0, 'f', 0);
            std::fprintf(stderr, "%s\n", qPrintable(title));
            runOperations(b, module.db(), runs);
            std::vector<Line> lines = b.lines();
            if (wanted(QStringLiteral("first start of a day")))
                firstStartOfTheDay(lines, file);
            printTable(QStringLiteral("encrypted file, ") + title, lines);
        }
        if (server.isEmpty())
            continue;

        // The same on the server: a database of this size's own, filled once from the file.
        const DbSettings admin = DbSettings::fromLocation(server, QString());
        DbSettings target = admin;
        target.databaseName = QStringLiteral("sitelog_bench_%1y_%2s").arg(demo.years).arg(demo.sites);
        bool fresh = false;
        {
            QSqlDatabase a = addConnection(admin, QStringLiteral("bench_admin"));
            if (!a.open()) {
                std::fprintf(stderr, "cannot reach the server: %s\n", qPrintable(a.lastError().text()));
                return 1;
            }
            QSqlQuery q = runQuery(a, QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"),
                                   {target.databaseName});
            if (q.next() && q.value(0).toInt() == 0) {
                runQuery(a, QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LOCALE 'C'")
                                .arg(target.databaseName));
                fresh = true;
            }
            a.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench_admin"));
        if (fresh) {
            std::fprintf(stderr, "copying %s to the server database %s ...\n", qPrintable(file.path),
                         qPrintable(target.databaseName));
            QElapsedTimer t;
            t.start();
            copyDatabase(file, target, {});
            std::fprintf(stderr, "  copied in %.1f s\n", t.elapsed() / 1000.0);
        }
        {
            DataModule module(target, QStringLiteral("bench_server"));
            module.open();
            BareServer bare(target);
            Bench b(module.db(), bare, runs);
            runOperations(b, module.db(), runs);
            printTable(QStringLiteral("PostgreSQL server, ") + title, b.lines());
        }
        if (delayMs > 0) {
            // The editor's operations again, every round trip to the server delayed: through the
            // given address (a network that delays, as a netem queue does), or through the relay,
            // half the delay on the way there and half on the way back.
            std::optional<DelayRelay> relay;
            DbSettings delayed = target;
            if (!delayedAddress.isEmpty()) {
                delayed.host = delayedAddress.section(QLatin1Char(':'), 0, 0);
                delayed.port = delayedAddress.section(QLatin1Char(':'), 1, 1).toInt();
            } else {
                relay.emplace(target, delayMs / 2);
                delayed.host = QStringLiteral("127.0.0.1");
                delayed.port = relay->port();
            }
            {
                DataModule module(delayed, QStringLiteral("bench_delayed"));
                module.open();
                BareServer bare(delayed);
                Bench b(module.db(), bare, runs);
                // The editor's operations, or with --only every operation it names.
                runOperations(b, module.db(), runs, onlyParts.isEmpty());
                printTable(QStringLiteral("PostgreSQL server, %1 ms added to every round trip (%2), ")
                                   .arg(delayMs)
                                   .arg(delayedAddress.isEmpty() ? QStringLiteral("the benchmark's relay")
                                                                 : QStringLiteral("netem, network namespace"))
                               + title,
                           b.lines());
            }
        }
    }
    return 0;
}
