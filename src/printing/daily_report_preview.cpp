#include "printing/daily_report_preview.h"

#include "printing/print_preview.h"

#include <QDir>
#include <QStandardPaths>

void showDailyReportPreview(QWidget *parent, Prompter &prompter, const QSqlDatabase &db,
                            const DailyReportPrintInput &input)
{
    const printing::PaginatedReport report = dailyReportPages(db, input, prompter);
    const QString name = QStringLiteral("工事日報_%1_%2.pdf")
                             .arg(input.projectNumber, input.workingDate.toString(QStringLiteral("yyyyMMdd")));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    printing::showPrintPreview(parent, prompter, report, QStringLiteral("工事日報"), QDir(folder).filePath(name));
}
