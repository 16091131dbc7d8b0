// Times the entry of a very long labour list in the report editor: pasting spreadsheet text into
// the own-company list (checked cell by cell, as the editor does), and saving the report with all
// those rows (every row checked, then written in one transaction and committed). Runs on a fresh
// encrypted database file in a temporary folder.
//
//   entry_bench [--rows N[,N...]] [--runs R]

#include "common/prompter.h"
#include "common/str_col_grid.h"
#include "db/data_module.h"
#include "db/db.h"
#include "reports/detail_clipboard.h"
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

    std::printf("| operation | rows | fastest of %d (ms) |\n|---|---:|---:|\n", runs);
    for (const int n : sizes) {
        double paste = 1e300, save = 1e300;
        for (int run = 0; run < runs; ++run) {
            std::unique_ptr<TStrColGrid> grid(makeDetailGrid(DetailFamily::Mrk, nullptr));
            grid->resize(1000, 600);
            grid->show();
            grid->setCurrentCell(3, 1);  // 労務種別, the first shown column
            QGuiApplication::clipboard()->setText(spreadsheetBlock(n));
            QElapsedTimer t;
            t.start();
            if (!pasteIntoDetailGrid(grid.get(), prompter))
                return 1;
            QApplication::processEvents();  // the grid painted once
            paste = std::min(paste, t.nsecsElapsed() / 1e6);

            t.restart();
            const QVector<DetailRows> details{{DetailFamily::Mrk, filledGridRows(grid.get())}};
            saveReport(db, report, details);
            save = std::min(save, t.nsecsElapsed() / 1e6);
            if (details.first().rows.size() != n)
                return 1;
        }
        std::printf("| paste spreadsheet text into the own-company list (checked, columns fitted, painted) | %d | "
                    "%.0f |\n",
                    n, paste);
        std::printf(
            "| save the report with them (checked, rewritten in one transaction, committed) | %d | %.0f |\n", n,
            save);
        std::fflush(stdout);
    }
    return 0;
}
