// Times the entry of a very long labour list in the report editor: pasting spreadsheet text into
// the own-company list (checked cell by cell, as the editor does, with the list's edit panel and
// its over-booking marks brought up to date), and saving the report with all those rows (the
// workers over the day limit looked up as the save's question does, every row checked, then
// written in one transaction and committed). Runs on a fresh encrypted database file in a
// temporary folder, where another project's report of the same day books every pasted worker for
// one hour: the pasted rows of 8 hours take their worker over the limit and are marked, those of
// 7.5 hours are not (8.5 counts as 8).
//
//   entry_bench [--rows N[,N...]] [--runs R]

#include "common/prompter.h"
#include "common/str_col_grid.h"
#include "db/data_module.h"
#include "db/db.h"
#include "labour_check/day_booking_line.h"
#include "labour_check/day_bookings_store.h"
#include "reports/detail_clipboard.h"
#include "reports/detail_grid_store.h"
#include "reports/detail_tabs.h"
#include "reports/report_save_store.h"
#include "reports/report_store.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Messages go to the terminal: a refused paste or save shows why the figure is missing.
class PrintingPrompter : public Prompter {
public:
    void information(const QString &text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    bool question(const QString &text, const QString &) override
    {
        std::fprintf(stderr, "question: %s\n", qPrintable(text));
        return true;
    }
    void error(const QString &text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
};

// The other project's report of the day: one hour for each of the first `rows` workers.
void bookElsewhere(const QSqlDatabase &db, const QDate &day, int rows)
{
    Report other = firstReport(QStringLiteral("B-2"), day);
    other.InputMan = QStringLiteral("鈴木");
    other.Weather = QStringLiteral("晴");
    other.Kousyu = QStringLiteral("土工");
    other.NikkeiID = NikkeiInsert(db, other);
    QVector<QStringList> booked;
    booked.reserve(rows);
    for (int i = 0; i < rows; ++i)
        booked << QStringList{QString(),
                              QString(),
                              QString(),
                              QStringLiteral("普通作業員"),
                              QStringLiteral("作業員%1").arg(i),
                              QString::number(i + 1),
                              QStringLiteral("1"),
                              QStringLiteral("0"),
                              QStringLiteral("0"),
                              QStringLiteral("08:00"),
                              QStringLiteral("09:00")};
    Transaction tx(db);
    insertDetailRows(db, DetailFamily::Mrk, other.ExecutionManagementNumber, other.NikkeiID, day, booked);
    tx.commit();
}

// A block as a spreadsheet gives it: the shown columns of the own-company list.
QString spreadsheetBlock(int rows)
{
    QString text;
    text.reserve(rows * 48);
    for (int i = 0; i < rows; ++i)
        text += QStringLiteral("普通作業員\t作業員%1\t%2\t%3\t0\t8:00\t17:00\r\n")
                    .arg(i)
                    .arg(i % 2 ? 8 : 7.5)
                    .arg(i % 3);
    return text;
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
    QList<int> sizes;
    for (const QString &n : option(QStringLiteral("--rows"), QStringLiteral("5000,20000,50000")).split(u','))
        sizes << n.toInt();
    const int runs = std::max(1, option(QStringLiteral("--runs"), QStringLiteral("3")).toInt());

    QTemporaryDir dir;
    const DbSettings settings{dir.filePath(QStringLiteral("entry.db")), QStringLiteral("KTB7390")};
    DataModule::createDatabase(settings);
    DataModule module(settings);
    module.open();
    const QSqlDatabase db = module.db();
    Report report = firstReport(QStringLiteral("B-1"), QDate(2026, 6, 1));
    report.InputMan = QStringLiteral("山田");
    report.Weather = QStringLiteral("晴");
    report.Kousyu = QStringLiteral("土工");
    report.NikkeiID = NikkeiInsert(db, report);
    PrintingPrompter prompter;
    bookElsewhere(db, report.WorkingDate, *std::max_element(sizes.cbegin(), sizes.cend()));

    std::printf("| operation | rows | fastest of %d (ms) |\n|---|---:|---:|\n", runs);
    for (const int n : sizes) {
        double paste = 1e300, save = 1e300;
        qsizetype marked = 0;
        double pasteMarks = 0, saveCheck = 0;  // of the fastest runs: the marks, the question's look-up
        size_t over = 0;
        for (int run = 0; run < runs; ++run) {
            // The editor's own-company page: the list with its edit panel, whose line and marks
            // follow every change of the list.
            QWidget page;
            page.resize(1400, 700);
            auto *grid = makeDetailGrid(DetailFamily::Mrk, &page);
            grid->setGeometry(0, 0, 1000, 700);
            auto *panel = new DetailEditPanel(
                DetailFamily::Mrk, grid, db, prompter,
                [&] {
                    return DetailRowContext{QString::number(report.NikkeiID), report.ExecutionManagementNumber,
                                            report.WorkingDate};
                },
                &page);
            panel->setGeometry(1000, 0, 400, 700);
            page.show();
            QApplication::processEvents();
            grid->setCurrentCell(3, 1);  // 労務種別, the first shown column
            QGuiApplication::clipboard()->setText(spreadsheetBlock(n));
            QElapsedTimer t;
            t.start();
            if (!pasteIntoDetailGrid(grid, prompter))
                return 1;
            const double pasted = t.nsecsElapsed() / 1e6;
            panel->dayBookings()->lookUpNow();  // the marks, as soon as the window is free again
            const double marks = t.nsecsElapsed() / 1e6 - pasted;
            QApplication::processEvents();  // the grid painted once
            const double pasteRun = t.nsecsElapsed() / 1e6;
            marked = panel->dayBookings()->markedRows().size();

            t.restart();
            const QVector<DetailRows> details{{DetailFamily::Mrk, filledGridRows(grid)}};
            // The save's question: the workers the report takes over the limit, read afresh.
            over = workersOverLimit(db, report.WorkingDate, report.NikkeiID,
                                    reportLabourRows(DetailFamily::Mrk, details.first().rows))
                       .size();
            const double check = t.nsecsElapsed() / 1e6;
            if (saveReport(db, report, details).outcome != SaveOutcome::Saved)
                return 1;
            const double saveRun = t.nsecsElapsed() / 1e6;
            if (pasteRun < paste) {
                paste = pasteRun;
                pasteMarks = marks;
            }
            if (saveRun < save) {
                save = saveRun;
                saveCheck = check;
            }
            if (details.first().rows.size() != n)
                return 1;
        }
        std::printf(
            "| paste spreadsheet text into the own-company list (checked, columns fitted, %lld rows marked in "
            "%.0f ms, painted) | %d | %.0f |\n",
            static_cast<long long>(marked), pasteMarks, n, paste);
        std::printf("| save the report with them (%zu workers over the limit found in %.0f ms, checked, rewritten "
                    "in one transaction, committed) | %d | %.0f |\n",
                    over, saveCheck, n, save);
        std::fflush(stdout);
    }
    return 0;
}
